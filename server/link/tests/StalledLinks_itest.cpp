// A flood of links that never name themselves, against a listener at full
// capacity: 1,150 peers from many addresses connect at once, half dripping the bytes of a frame
// head one at a time, half sending only keep-alives. Every accepted one is
// closed within seconds, and a real client logs in meanwhile, retrying while
// the slots are taken.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "common/link/CLink.h"
#include "common/net/ControlFrame.h"
#include "server/link/tests/ClientHandlerTestSupport.h"
#include "tests/support/Loopback.h"
#include "tests/support/RawTcpPeer.h"

namespace orun {
namespace {

using test::CRawTcpPeer;
using Clock = std::chrono::steady_clock;

constexpr int kAttackers = 1150;
constexpr int kLoggingInPanel = 2;
constexpr int kDripIntervalMs = 500;

// Where attacker i connects from: a hundred to an address (below what one
// address may hold), then an address apiece, which the places kept for new
// addresses admit, so together they take every place.
std::uint32_t AttackerAddress(int i) {
  constexpr int kCrowds = 10;
  constexpr int kCrowdSize = 100;
  const int address = i < kCrowds * kCrowdSize ? i / kCrowdSize : kCrowds + (i - kCrowds * kCrowdSize);
  return test::kOtherLoopbackHost + static_cast<std::uint32_t>(address);
}

// One login attempt; false when the server refused the link or the login
// did not complete within timeoutMs.
bool TryLogin(std::uint16_t port, int timeoutMs) {
  test::CTestClient client;
  CIpSocket socket;
  if (socket.Connect("127.0.0.1", 0, "127.0.0.1", port) != 0) return false;
  CConnectionThread thread(socket, client);
  if (!thread.Start()) return false;
  bool loggedIn = false;
  if (test::WaitFor([&] { return client.Has(MessageId::APPLICATION_COMPATIBILITY_RESPONSE) || !thread.IsRunning(); },
                    timeoutMs) &&
      client.Has(MessageId::APPLICATION_COMPATIBILITY_RESPONSE)) {
    client.Login("desk2", "secret");
    loggedIn = test::WaitFor([&] { return client.Has(MessageId::CLIENT_LOGIN_COMPLETE); }, timeoutMs);
  }
  client.Disconnect();
  thread.Stop();
  return loggedIn;
}

TEST(StalledLinks, AThousandSilentOrDrippingLinksAreClosedWithinSecondsWhileARealClientLogsIn) {
  test::CClientWorld world;
  world.AddLoginClient(kLoggingInPanel, test::kPanelType, "desk2", "secret");
  test::CTestServer server(world);
  const std::uint16_t port = server.Port();

  const Clock::time_point start = Clock::now();
  std::vector<std::unique_ptr<CRawTcpPeer>> attackers;
  for (int i = 0; i < kAttackers; ++i) {
    attackers.push_back(std::make_unique<CRawTcpPeer>());
    ASSERT_TRUE(attackers.back()->Connect(port, 0, AttackerAddress(i))) << i;
  }
  // Every slot is taken (the rest were refused at once).
  ASSERT_TRUE(test::WaitFor([] { return CLink::LiveCount() >= kMaxConnectionThreads; }));

  const std::vector<std::uint8_t> head = test::Frame(1, 0, test::Le32s({0, 0}));
  const std::vector<std::uint8_t> keepAlive = test::Frame(kKeepAliveMessageId, 3500);
  bool loggedIn = false;
  int dripped = 0;
  Clock::time_point nextDrip = start;
  // The attack goes on while the client tries: each try is short, so it
  // keeps dripping between them.
  while (Clock::now() - start < std::chrono::seconds(30)) {
    if (Clock::now() >= nextDrip && dripped < static_cast<int>(head.size())) {
      for (int i = 0; i < kAttackers; ++i) {
        if (i % 2 == 0)
          (void)attackers[i]->Send(&head[dripped], 1);
        else
          (void)attackers[i]->Send(keepAlive);
      }
      ++dripped;
      nextDrip += std::chrono::milliseconds(kDripIntervalMs);
    }
    if (!loggedIn) loggedIn = TryLogin(port, 5000);
    if (loggedIn && CLink::LiveCount() == 0) break;
    SleepMs(20);
  }
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_TRUE(loggedIn);
  EXPECT_EQ(CLink::LiveCount(), 0);
  // Identification is due within kLinkIdentifyTimeoutMs; the rest is a loaded machine's slack.
  EXPECT_LT(elapsedMs, 15000);
  for (auto& attacker : attackers) EXPECT_TRUE(attacker->WaitClosed(0) || !attacker->IsOpen());
}

}  // namespace
}  // namespace orun
