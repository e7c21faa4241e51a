// A batch sent through a real UDP socket on loopback: whatever mix of
// sizes fills it, every datagram arrives whole and in order, also across
// the sends a full arena or a full set of slots forces in the middle.
#include "common/net/CDatagramSendBatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "common/net/CIpSocket.h"
#include "tests/support/UdpTestPeer.h"

namespace orun {
namespace {

// Four destinations in turn, so no receive buffer overflows before the test reads.
constexpr int kPeers = 4;

std::vector<std::uint8_t> Datagram(int index, std::uint32_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(index * 31 + i);
  return bytes;
}

TEST(CDatagramSendBatch, SendsEveryDatagramWholeAndInOrderAcrossItsSends) {
  struct Case {
    const char* name;
    int datagrams;
    std::function<std::uint32_t(int)> length;
  };
  const Case cases[] = {
      {"sizes up to a slot's: the arena fills first", 240, [](int i) { return 1 + static_cast<std::uint32_t>(i * 389) % CDatagramSendBatch::kSlotBytes; }},
      {"one byte each: the slots run out first", CDatagramSendBatch::kSlots + 40, [](int) { return 1u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::unique_ptr<test::CUdpTestPeer>, kPeers> peers;
    for (auto& peer : peers) peer = std::make_unique<test::CUdpTestPeer>();
    CIpSocket socket;
    ASSERT_EQ(socket.OpenUdp(test::kLoopbackHost, 0, 0, 0), 0);
    CDatagramSendBatch batch;
    for (int i = 0; i < c.datagrams; ++i) {
      const auto bytes = Datagram(i, c.length(i));
      std::memcpy(batch.Slot(socket.GetHandle()), bytes.data(), bytes.size());
      batch.Commit(static_cast<std::uint32_t>(bytes.size()), IpAddressRecord::FromHost(test::kLoopbackHost, peers[i % kPeers]->Port()));
    }
    batch.Flush();
    EXPECT_EQ(batch.Counts().sent, static_cast<std::uint64_t>(c.datagrams));
    EXPECT_GE(batch.Counts().calls, 2u) << "the batch filled and sent in the middle";
    for (int i = 0; i < c.datagrams; ++i) {
      const auto got = peers[i % kPeers]->Receive(1000);
      ASSERT_EQ(got, Datagram(i, c.length(i))) << "datagram " << i;
    }
  }
}

}  // namespace
}  // namespace orun
