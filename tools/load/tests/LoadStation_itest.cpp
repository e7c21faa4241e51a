// A harness station keeps its control link alive from its first request on,
// as a station's own link does: a login that Crossbar is slow to answer must
// not leave the link silent until Crossbar's receive time-out closes it.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdint>
#include <vector>

#include "common/net/ControlFrame.h"
#include "common/net/ControlFrameReader.h"
#include "common/net/MessageCatalogue.h"
#include "platform/Clock.h"
#include "tests/support/RawTcpPeer.h"
#include "tools/load/CLoadMeasure.h"
#include "tools/load/CLoadStation.h"
#include "tools/load/LoadOptions.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWaitMs = 20000;
constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint64_t kSecondNs = 1000000000ull;

bool WaitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, kWaitMs) == 1;
}

// The ids of the next count frames the server reads.
std::vector<std::uint16_t> ReadIds(test::CRawTcpPeer& server, std::size_t count) {
  std::vector<std::uint16_t> ids;
  Bytes held;
  const std::uint64_t end = MonotonicNs() / 1000000 + kWaitMs;
  while (ids.size() < count && MonotonicNs() / 1000000 < end) {
    const Bytes more = server.ReceiveFor(5);
    held.insert(held.end(), more.begin(), more.end());
    std::size_t offset = 0;
    for (;;) {
      const ReceivedFrame frame = ReadFrame(FrameForm::Framed, held.data() + offset, held.size() - offset, 1 << 16);
      if (frame.status != FrameReadStatus::Complete) break;
      ids.push_back(frame.id);
      offset += frame.frameBytes;
    }
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return ids;
}

TEST(LoadStation, KeepsItsLinkAliveWhileItsLoginWaitsForAnAnswer) {
  test::CRawTcpPeer server;
  const std::uint16_t port = server.Listen();
  ASSERT_NE(port, 0);
  LoadRunOptions options;
  options.port = port;
  options.stations = 1;
  CLoadStation station(0, options);
  CLoadMeasure measure(0, 1);
  ASSERT_TRUE(station.Connect(kLoopback, port));
  ASSERT_TRUE(server.AcceptOne(kWaitMs));
  ASSERT_TRUE(WaitReady(station.TcpFd(), POLLOUT));
  ASSERT_TRUE(station.OnTcpEvent(false, true, measure));
  ASSERT_EQ(ReadIds(server, 1), std::vector<std::uint16_t>{Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST)});

  ASSERT_TRUE(server.Send(test::Frame(Id(MessageId::APPLICATION_COMPATIBILITY_RESPONSE), 0, Bytes(12))));
  ASSERT_TRUE(WaitReady(station.TcpFd(), POLLIN));
  ASSERT_TRUE(station.OnTcpEvent(true, false, measure));
  ASSERT_EQ(ReadIds(server, 1), std::vector<std::uint16_t>{Id(MessageId::CLIENT_LOGIN_REQUEST)});
  ASSERT_EQ(station.State(), LoadStationState::Login);

  // No answer to the login: each second with nothing else sent carries a keep-alive.
  const std::uint64_t now = MonotonicNs();
  for (std::uint64_t second = 1; second <= 3; ++second) {
    station.OnSecond(now + second * (kSecondNs + kSecondNs / 10), measure);
    EXPECT_EQ(ReadIds(server, 1), std::vector<std::uint16_t>{kKeepAliveMessageId}) << "second " << second;
  }
  EXPECT_EQ(measure.DroppedCount(), 0);
}

}  // namespace
}  // namespace orun
