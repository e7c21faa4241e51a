// Our reliable-UDP link against an independent peer on loopback, in real
// time: the handshake's timing, numbering, acknowledgement, keep-alive,
// retransmission and failure, as the peer sees them.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>

#include "common/rudp/RudpLink.h"
#include "common/rudp/RudpTask.h"
#include "tests/support/WaitFor.h"
#include "tools/rudppeer/CRudpPeer.h"

namespace orun {
namespace {

using rudppeer::CRudpPeer;
using rudppeer::LoggedMessage;

// Records link failures for the test to poll. The members are atomic because the event may arrive
// on another thread than the one that reads them.
class CWatchedLink : public RUDP<3> {
 public:
  std::atomic<int> downs{0};
  std::atomic<std::uint64_t> down_at_ms{0};
  void Link_Down_Event() override {
    // The time is stored before the count rises, so a test that has seen downs reach 1 reads a
    // stamp that is already set.
    down_at_ms = CRudpPeer::NowMs();
    ++downs;
  }
};

// Compares the whole flags byte rather than testing bits, so asking for 0x04 does not also return
// messages with 0x14, 0x24 or 0x44. The order of the log is kept.
std::vector<LoggedMessage> WithFlags(const std::vector<LoggedMessage>& log, std::uint8_t flags) {
  std::vector<LoggedMessage> out;
  for (const auto& m : log)
    if (m.flags == flags) out.push_back(m);
  return out;
}

// Both fields are stored in network byte order.
netaddr Loopback(std::uint16_t port) {
  netaddr a;
  a.ip_addr = htonl(INADDR_LOOPBACK);
  a.port = htons(port);
  return a;
}

class RudpAgainstPeer : public ::testing::Test {
 protected:
  CRudpPeer peer;
  CWatchedLink link;
  std::uint64_t created_ms = 0;

  void SetUp() override {
    // The peer opens first, on port 0, because the link needs the port number that peer.Port()
    // then reports.
    ASSERT_TRUE(peer.Open(0, 0, 1));
    ASSERT_TRUE(Start_Task(0));
    // Taken just before the link is created, so that delays measured from it include the link's
    // own wait before its first start message.
    created_ms = CRudpPeer::NowMs();
    ASSERT_TRUE(link.Create_Link(Loopback(peer.Port()), 1, 1));
  }
  void TearDown() override {
    // The link goes while the task is still running, and the peer closes last, the reverse of
    // SetUp.
    link.Destroy_Link();
    Stop_Task();
    peer.Close();
  }
};

TEST_F(RudpAgainstPeer, UnansweredStartRepeatsEverySecondAndRenewsItsNumberAfterFiveSeconds) {
  peer.SetAnswering(false);
  std::vector<LoggedMessage> starts;
  // Ends at the first poll that sees a start message with a new number, so the list normally holds
  // the old number's messages and one renewed message.
  ASSERT_TRUE(test::WaitFor([&] {
    starts = WithFlags(peer.Log(), 0x01);
    return starts.size() >= 2 && starts.back().seqno != starts.front().seqno;
  }));
  // Here and below the lower bounds sit just under the nominal time, while the upper bounds leave
  // room for a busy machine.
  EXPECT_GE(starts[0].at_ms - created_ms, 240u);
  EXPECT_LT(starts[0].at_ms - created_ms, 1000u);
  EXPECT_GE(starts[1].at_ms - starts[0].at_ms, 980u);
  EXPECT_LT(starts[1].at_ms - starts[0].at_ms, 1600u);
  const LoggedMessage& renewed = starts.back();
  EXPECT_EQ(starts.size(), 6u);  // at 0, 1, 2, 3, 4 s, then the new number
  EXPECT_GE(renewed.at_ms - starts[0].at_ms, 5200u);
  EXPECT_LT(renewed.at_ms - starts[0].at_ms, 7000u);
}

TEST_F(RudpAgainstPeer, DataKeepAliveRetransmissionAndFailureRunOnTime) {
  ASSERT_TRUE(test::WaitFor([&] { return link.Is_Link_Up() && peer.IsUp(); }));
  const auto log = peer.Log();
  const auto start = WithFlags(log, 0x01).front();
  const auto up = WithFlags(log, 0x14);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].seqno, start.seqno);  // UP/ACK keeps the initial number

  // The first DATA is numbered after the initial number.
  RUDP_Buffer* b = link.Get_Transmit_Buffer();
  ASSERT_NE(b, nullptr);
  Put_Payload(b->m_message, b->m_length, b->Append_Payload(5), "hello", 5);
  link.Transmit(b);
  ASSERT_TRUE(test::WaitFor([&] { return peer.Received().size() == 1; }));
  const auto data = WithFlags(peer.Log(), 0x24);
  ASSERT_EQ(data.size(), 1u);
  // The cast wraps the sum to 16 bits, as the field does: after 0xFFFF comes 0x0000, where plain
  // int arithmetic would give 65536.
  EXPECT_EQ(data[0].seqno, static_cast<std::uint16_t>(start.seqno + 1));
  EXPECT_EQ(data[0].payload, "hello");

  // A DATA from the peer is acknowledged within about 50 ms.
  const std::size_t before = peer.Log().size();
  const std::uint64_t sent_ms = CRudpPeer::NowMs();
  ASSERT_TRUE(peer.SendData("ping"));
  std::vector<LoggedMessage> acks;
  ASSERT_TRUE(test::WaitFor([&] {
    const auto now = peer.Log();
    // Only entries logged after the count was taken are searched, so an earlier acknowledgement
    // cannot pass for the answer to this message.
    acks = WithFlags({now.begin() + static_cast<long>(before), now.end()}, 0x04);
    return !acks.empty();
  }));
  EXPECT_GE(acks[0].at_ms - sent_ms, 40u);
  EXPECT_LT(acks[0].at_ms - sent_ms, 500u);
  ASSERT_TRUE(test::WaitFor([&] {
    // Receive is polled until it yields a buffer, which must then be handed back to the link.
    RUDP_Buffer* r = link.Receive();
    if (r) link.Free_Receive_Buffer(r);
    return r != nullptr;
  }));

  // Idle for 5.25 s: a NOP, acknowledged by the peer.
  std::vector<LoggedMessage> nops;
  ASSERT_TRUE(test::WaitFor([&] {
    nops = WithFlags(peer.Log(), 0x44);
    return !nops.empty();
  }));
  // The idle time is measured from the arrival of "hello", the link's own DATA, not from the later
  // exchange of "ping".
  EXPECT_GE(nops[0].at_ms - data[0].at_ms, 5200u);
  EXPECT_LT(nops[0].at_ms - data[0].at_ms, 6500u);

  // The peer falls silent: repeats after 500 ms, then every 250 ms; down
  // 5 s after the first transmission, without KILL.
  peer.SetAnswering(false);
  b = link.Get_Transmit_Buffer();
  ASSERT_NE(b, nullptr);
  Put_Payload(b->m_message, b->m_length, b->Append_Payload(4), "lost", 4);
  link.Transmit(b);
  // Once the link reports itself down, the log already holds the repeats that are checked next.
  ASSERT_TRUE(test::WaitFor([&] { return link.downs.load() == 1; }));
  std::vector<LoggedMessage> lost;
  // The earlier "hello" has the same flags, so the payload tells the two apart.
  for (const auto& m : WithFlags(peer.Log(), 0x24))
    if (m.payload == "lost") lost.push_back(m);
  ASSERT_GE(lost.size(), 3u);
  EXPECT_GE(lost[1].at_ms - lost[0].at_ms, 480u);
  EXPECT_LT(lost[1].at_ms - lost[0].at_ms, 900u);
  EXPECT_GE(lost[2].at_ms - lost[1].at_ms, 230u);
  EXPECT_LT(lost[2].at_ms - lost[1].at_ms, 600u);
  EXPECT_GE(link.down_at_ms - lost[0].at_ms, 4900u);
  EXPECT_LT(link.down_at_ms - lost[0].at_ms, 6500u);
  EXPECT_TRUE(WithFlags(peer.Log(), 0x02).empty());
}

}  // namespace
}  // namespace orun
