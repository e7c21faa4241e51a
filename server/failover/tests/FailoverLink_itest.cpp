// The failover link end to end: a real failover thread of either role on
// 127.0.0.1 against a simulated partner (tests/support/FailoverPeer.h).
// Courses that wait for the pass timers run on a manual clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/link/CLink.h"
#include "common/net/ApplicationIds.h"
#include "platform/CWakeSignal.h"
#include "platform/Clock.h"
#include "platform/registry/CRegistryKey.h"
#include "server/config/ServerRegistry.h"
#include "server/failover/FailoverPartnerRecall.h"
#include "server/failover/CFailoverService.h"
#include "server/failover/CPrimaryFailoverThread.h"
#include "server/failover/CSecondaryFailoverThread.h"
#include "server/link/CHandlerFamily.h"
#include "server/link/CServerLink.h"
#include "tests/support/FailoverPeer.h"
#include "tests/support/FreePort.h"
#include "tests/support/Loopback.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::CFailoverPeer;
using test::PackedVersion;

using test::kActive;
using test::kLoopbackHost;
using test::kOtherLoopbackHost;
using test::kStandby;
using test::kUnconfigured;

class FailoverLink : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseRegistryKeys();
    SelectRegistryProfile("");
  }
  void TearDown() override {
    m_peers.clear();
    service.StopFailover();
    SetProcessClock(nullptr);
    CloseRegistryKeys();
  }

  void UseManualClock() { SetProcessClock(&clock); }
  // Moves the manual clock and lets the failover thread look at its timers.
  void Advance(std::uint64_t ms) {
    clock.AdvanceMs(ms);
    service.Thread()->Wake();
  }

  // The same while a link is up: the link's receive time-out runs on the
  // manual clock too, so the clock moves in steps below it, each followed by
  // a status exchange that the link thread has to have received.
  void AdvanceLinked(CFailoverPeer& primary, std::uint64_t ms, std::uint8_t state) {
    constexpr std::uint64_t kStepMs = kLinkReceiveTimeoutMs - 500;
    while (ms > 0) {
      const std::uint64_t step = ms < kStepMs ? ms : kStepMs;
      Advance(step);
      ms -= step;
      ASSERT_TRUE(primary.SendStatus(7001, state, 0));
      ASSERT_TRUE(primary.WaitFor(7002, test::kDefaultWaitMs).has_value());
    }
  }

  FailoverState Local() { return service.LocalState(); }
  CFailoverState& State() { return service.Thread()->State(); }

  void StartSecondary(std::uint16_t activationDelaySeconds = 0, FailbackSetting failback = {},
                      std::uint32_t primaryAddress = kLoopbackHost) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegistryRoot::Machine, "Software\\Pelliton\\Crossbar\\Default"));
    ASSERT_TRUE(key.SetValue("IpPortForFailover", RegistryValue::Dword(test::FreeTcpPort())));
    FailoverStart start;
    start.primary = false;
    start.serverAddress = kLoopbackHost;
    start.options.primaryServerAddress = htonl(primaryAddress);  // the record holds network order
    start.options.failoverActivationDelay = activationDelaySeconds;
    start.options.failoverAutomaticFailbackType = failback.type;
    start.options.failoverAutomaticFailbackHours = failback.hours;
    start.options.failoverAutomaticFailbackMinutes = failback.minutes;
    ASSERT_TRUE(service.StartFailover(start));
    auto* secondary = static_cast<CSecondaryFailoverThread*>(service.Thread());
    ASSERT_TRUE(test::WaitFor([secondary] { return secondary->ListeningPort() != 0; }));
    m_port = secondary->ListeningPort();
  }

  void StartPrimary(std::uint16_t secondaryPort, std::uint32_t secondaryAddress = kLoopbackHost) {
    FailoverStart start;
    start.primary = true;
    start.serverAddress = kLoopbackHost;
    start.options.secondaryServerAddress = htonl(secondaryAddress);
    start.options.failoverDataPort = secondaryPort;
    ASSERT_TRUE(service.StartFailover(start));
  }

  // A primary linked to the secondary under test, its identity accepted.
  CFailoverPeer& LinkAsPrimary() {
    CFailoverPeer& peer = NewPeer();
    EXPECT_TRUE(peer.Raw().Connect(m_port));
    EXPECT_TRUE(peer.SendIdentity(0, kApplicationIdCrossbar, PackedVersion(4, 3, 3, 1)));
    EXPECT_TRUE(peer.WaitFor(1, test::kDefaultWaitMs).has_value());
    EXPECT_TRUE(peer.SendCompatibility(PackedVersion(4, 3, 3, 1), true, false));
    return peer;
  }

  // A secondary the primary under test has connected to, its identity sent.
  CFailoverPeer& AcceptAsSecondary(CFailoverPeer& peer) {
    EXPECT_TRUE(peer.Raw().AcceptOne(test::kDefaultWaitMs));
    EXPECT_TRUE(peer.WaitFor(0, test::kDefaultWaitMs).has_value());
    EXPECT_TRUE(peer.SendIdentity(1, kApplicationIdCrossbar, PackedVersion(4, 3, 3, 1)));
    return peer;
  }

  CFailoverPeer& NewPeer() {
    m_peers.push_back(std::make_unique<CFailoverPeer>());
    return *m_peers.back();
  }

  test::CTempFolder temp;
  CMemoryRegistry registry;
  CWakeSignal applicationWake;  // outlives the service's thread
  CFailoverService service{registry};
  test::CTraceCapture trace;
  CManualClock clock{1000000};
  std::uint16_t m_port = 0;
  std::vector<std::unique_ptr<CFailoverPeer>> m_peers;
};

TEST_F(FailoverLink, SecondaryIdentifiesItselfAndAnswersEveryStatusRequestAtOnce) {
  StartSecondary();
  CFailoverPeer& primary = NewPeer();
  ASSERT_TRUE(primary.Raw().Connect(m_port));
  ASSERT_TRUE(primary.SendIdentity(0, kApplicationIdCrossbar, PackedVersion(4, 3, 3, 1)));
  const auto request = primary.WaitFor(1, test::kDefaultWaitMs);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->payload, test::Le32s({kApplicationIdCrossbar, CServerLink::OwnPackedVersion()}));

  // Before the primary is accepted a status request is not acted on.
  ASSERT_TRUE(primary.SendStatus(7001, kActive, 5));
  EXPECT_FALSE(primary.WaitFor(7002, 300).has_value());
  EXPECT_EQ(State().Remote(), FailoverState::Unknown);

  ASSERT_TRUE(primary.SendCompatibility(PackedVersion(4, 3, 3, 1), true, false));
  ASSERT_TRUE(primary.SendStatus(7001, kActive, 5));
  const auto answer = primary.WaitFor(7002, test::kDefaultWaitMs);
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->payload.size(), 16u);
  EXPECT_EQ(answer->payload[0], kUnconfigured);  // what it was when asked
  EXPECT_EQ(answer->payload[2] | answer->payload[3] << 8, 0);

  // An ACTIVE primary: the secondary stands by and stores it.
  EXPECT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Standby; }));
  EXPECT_EQ(State().RemoteClientCount(), 5);
  // The new state is visible a moment before it is stored.
  EXPECT_TRUE(
      test::WaitFor([&] { return registry.FailoverLocalServerState() == std::optional<std::uint8_t>(kStandby); }));
  EXPECT_EQ(trace.Count("[Failover]: Local Server Inactive / Remote Server Active"), 1);
  EXPECT_EQ(State().GetFailoverStatus(), 3);
  const std::vector<std::uint8_t> states = primary.PollStatusFor(1000, kActive, 5);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), kStandby);
}

TEST_F(FailoverLink, SecondaryRefusesAnOldPrimaryASecondLinkAndAStranger) {
  StartSecondary();
  {
    CFailoverPeer& old = NewPeer();
    ASSERT_TRUE(old.Raw().Connect(m_port));
    ASSERT_TRUE(old.SendIdentity(0, kApplicationIdCrossbar, PackedVersion(3, 0, 0, 367)));
    ASSERT_TRUE(old.WaitFor(1, test::kDefaultWaitMs).has_value());
    ASSERT_TRUE(old.SendCompatibility(PackedVersion(3, 0, 0, 367), true, false));
    EXPECT_TRUE(old.Raw().WaitClosed(test::kDefaultWaitMs));
    EXPECT_EQ(trace.Count("[Failover]: Primary Server is not compatible ... Version 3.0.0-367"), 1);
  }
  EXPECT_TRUE(test::WaitFor([] { return FailoverHandlerFamily().LiveCount() == 0; }));

  CFailoverPeer& first = LinkAsPrimary();
  ASSERT_TRUE(first.SendStatus(7001, kActive, 0));
  ASSERT_TRUE(first.WaitFor(7002, test::kDefaultWaitMs).has_value());
  CFailoverPeer& second = NewPeer();
  ASSERT_TRUE(second.Raw().Connect(m_port));
  ASSERT_TRUE(second.SendIdentity(0, kApplicationIdCrossbar, PackedVersion(4, 3, 3, 1)));
  std::vector<std::uint8_t> heard;
  EXPECT_TRUE(second.Raw().WaitClosed(test::kDefaultWaitMs, &heard));
  EXPECT_TRUE(heard.empty());
  // The first link is untouched.
  EXPECT_TRUE(State().IsLinkUp());
  EXPECT_FALSE(first.PollStatusFor(600, kActive, 0).empty());
  m_peers.clear();
  service.StopFailover();

  // A secondary whose primary is 127.0.0.2 admits nobody from 127.0.0.1.
  StartSecondary(0, {}, kOtherLoopbackHost);
  CFailoverPeer& stranger = NewPeer();
  ASSERT_TRUE(stranger.Raw().Connect(m_port));
  ASSERT_TRUE(stranger.SendIdentity(0, kApplicationIdCrossbar, PackedVersion(4, 3, 3, 1)));
  heard.clear();
  EXPECT_TRUE(stranger.Raw().WaitClosed(test::kDefaultWaitMs, &heard));
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(State().IsLinkUp());
}

// A restart of the server stops the secondary's failover thread with the
// primary's link up and starts a new one: the new thread admits the primary.
TEST_F(FailoverLink, RestartedSecondaryAdmitsItsPrimaryAgain) {
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    StartSecondary();
    CFailoverPeer& primary = LinkAsPrimary();
    ASSERT_TRUE(primary.SendStatus(7001, kActive, 0));
    ASSERT_TRUE(primary.WaitFor(7002, test::kDefaultWaitMs).has_value());
    EXPECT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Standby; }));
    service.StopFailover();
    EXPECT_TRUE(primary.Raw().WaitClosed(test::kDefaultWaitMs));
    EXPECT_EQ(FailoverHandlerFamily().LiveCount(), 0);
    m_peers.clear();
  }
}

TEST_F(FailoverLink, StandingBySecondaryTakesOverOnlyAfterTheActivationDelay) {
  UseManualClock();
  service.SetApplicationWake(&applicationWake);
  StartSecondary(3);
  {
    CFailoverPeer& primary = LinkAsPrimary();
    ASSERT_TRUE(primary.SendStatus(7001, kActive, 0));
    ASSERT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Standby; }));
  }
  m_peers.clear();  // the primary is gone
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("Started Activate Delay Time of 3") == 1; }));
  Advance(2999);
  SleepMs(50);
  EXPECT_EQ(Local(), FailoverState::Standby);

  // Back within the delay: still standing by, and the delay is forgotten.
  {
    CFailoverPeer& primary = LinkAsPrimary();
    ASSERT_TRUE(primary.SendStatus(7001, kActive, 0));
    ASSERT_TRUE(primary.WaitFor(7002, test::kDefaultWaitMs).has_value());
    AdvanceLinked(primary, 5000, kActive);
    EXPECT_EQ(Local(), FailoverState::Standby);
  }
  m_peers.clear();
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("Started Activate Delay Time of 3") == 2; })) << trace.All();
  applicationWake.WaitFor(0);
  Advance(3000);
  EXPECT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Active; }));
  EXPECT_TRUE(applicationWake.WaitFor(0)) << "the application thread is woken to start the server";
  // The activity line follows the state change on the failover thread.
  EXPECT_TRUE(
      test::WaitFor([&] { return trace.Count("[Failover]: Local Server Activating / No Remote Server.") == 1; }));
  EXPECT_EQ(registry.FailoverLocalServerState(), std::optional<std::uint8_t>(kActive));
  // It never received its primary's configuration, and says so.
  EXPECT_EQ(State().GetFailoverStatus(), kStatusSecondaryActiveOwnConfiguration);
  EXPECT_EQ(trace.Count("never received the primary server's whole configuration"), 1);
}

TEST_F(FailoverLink, ActiveSecondaryFailsBackToAStandingByPrimary) {
  UseManualClock();
  StartSecondary(0, {kFailbackRelative, 0, 1});
  {
    CFailoverPeer& primary = LinkAsPrimary();
    ASSERT_TRUE(primary.SendStatus(7001, kActive, 0));
    ASSERT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Standby; }));
  }
  m_peers.clear();
  ASSERT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Active; }));

  CFailoverPeer& primary = LinkAsPrimary();
  ASSERT_TRUE(primary.SendStatus(7001, kStandby, 0));
  ASSERT_TRUE(primary.WaitFor(7002, test::kDefaultWaitMs).has_value());
  ASSERT_TRUE(test::WaitFor([&] { return State().Remote() == FailoverState::Standby; }));
  AdvanceLinked(primary, 59000, kStandby);
  EXPECT_EQ(Local(), FailoverState::Active);
  AdvanceLinked(primary, 1000, kStandby);
  EXPECT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Standby; }));
  EXPECT_EQ(trace.Count("[Failover]: Initiating Automatic Failback"), 1);
  EXPECT_TRUE(test::WaitFor(
      [&] { return trace.Count("[Failover]: Local Server Deactivating / Remote Server Activating") == 1; }));
  EXPECT_EQ(registry.FailoverLocalServerState(), std::optional<std::uint8_t>(kStandby));
  const std::vector<std::uint8_t> states = primary.PollStatusFor(600, kStandby, 0);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), kStandby);
}

TEST_F(FailoverLink, TwoActiveServersLeaveTheOneWithFewerClientsStandingBy) {
  StartSecondary();
  {
    CFailoverPeer& primary = LinkAsPrimary();
    ASSERT_TRUE(primary.SendStatus(7001, kActive, 0));
    ASSERT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Standby; }));
  }
  m_peers.clear();
  ASSERT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Active; }));
  // A primary that came up ACTIVE on its own, with clients: the secondary (0 clients) steps down.
  CFailoverPeer& primary = LinkAsPrimary();
  ASSERT_TRUE(primary.SendStatus(7001, kActive, 3));
  EXPECT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Standby; }));
  // The line and the reset follow the state change on the failover thread.
  EXPECT_TRUE(test::WaitFor([&] { return service.IsResetRequested(); }));
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("# of Local Clients 0, # of Remote Clients: 3") == 1; }));
}

// Whatever the primary last said before it was lost, the secondary serves
// after its activation delay; and a primary that turns ACTIVE beside an
// ACTIVE secondary leaves one of them serving.
TEST_F(FailoverLink, SecondaryEndsTheOnlyServerOrStandsByForTheBusierOne) {
  struct Report {
    std::uint8_t state;
    std::uint16_t clients;
  };
  struct Row {
    std::vector<Report> beforeLoss;
    std::vector<Report> afterActivation;  // a new link's reports
    FailoverState expected;
    const char* line;
  };
  const Row rows[] = {
      {{{kUnconfigured, 0}}, {}, FailoverState::Active, "state change from UNCONFIGURED to UNKNOWN"},
      {{{kUnconfigured, 0}, {kStandby, 0}}, {}, FailoverState::Active, "state change from STANDBY to UNKNOWN"},
      {{{kActive, 0}}, {{kStandby, 0}, {kActive, 3}}, FailoverState::Standby,
       "# of Local Clients 0, # of Remote Clients: 3"},
  };
  UseManualClock();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    test::CTraceCapture lines;
    const auto report = [&](CFailoverPeer& primary, const Report& r) {
      const int before = lines.Count("Remote Server state change");
      ASSERT_TRUE(primary.SendStatus(7001, r.state, r.clients));
      ASSERT_TRUE(primary.WaitFor(7002, test::kDefaultWaitMs).has_value());
      ASSERT_TRUE(test::WaitFor([&] { return lines.Count("Remote Server state change") == before + 1; }))
          << lines.All();
    };
    registry.SetFailoverLocalServerState(kUnconfigured);
    StartSecondary(3);
    {
      CFailoverPeer& primary = LinkAsPrimary();
      for (const Report& r : row.beforeLoss) report(primary, r);
    }
    m_peers.clear();  // the primary is gone
    ASSERT_TRUE(test::WaitFor([&] { return lines.Count("Started Activate Delay Time of 3") == 1; }));
    Advance(3000);
    ASSERT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Active; })) << lines.All();
    CFailoverPeer& primary = LinkAsPrimary();
    for (const Report& r : row.afterActivation) report(primary, r);
    EXPECT_TRUE(test::WaitFor([&] { return Local() == row.expected && lines.Count(row.line) == 1; })) << lines.All();
    EXPECT_EQ(service.IsResetRequested(), row.expected == FailoverState::Standby);
    m_peers.clear();
    service.StopFailover();
  }
}

TEST_F(FailoverLink, SecondaryThatWasActiveServesAloneWhenNoPrimaryComes) {
  UseManualClock();
  registry.SetFailoverLocalServerState(kActive);
  StartSecondary();
  SleepMs(50);
  EXPECT_EQ(Local(), FailoverState::Unconfigured);
  // The start values are not stored: a crash now still remembers ACTIVE.
  EXPECT_EQ(registry.FailoverLocalServerState(), std::optional<std::uint8_t>(kActive));
  EXPECT_FALSE(service.IsConfigurationReadRequested());
  Advance(20000);
  ASSERT_TRUE(test::WaitFor([&] { return service.IsConfigurationReadRequested(); }));
  EXPECT_EQ(Local(), FailoverState::Unconfigured);
  service.OnConfigurationRead(true);
  EXPECT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Active; }));
  // The line follows the state change on the failover thread.
  EXPECT_TRUE(
      test::WaitFor([&] { return trace.Count("[Failover]: Local Server Activating / No Remote Server") == 1; }));
}

TEST_F(FailoverLink, PrimaryIdentifiesItselfAndPollsItsSecondaryEverySecond) {
  CFailoverPeer& secondary = NewPeer();
  const std::uint16_t port = secondary.Raw().Listen();
  ASSERT_NE(port, 0);
  StartPrimary(port);
  ASSERT_TRUE(secondary.Raw().AcceptOne(test::kDefaultWaitMs));
  const auto identity = secondary.WaitFor(0, test::kDefaultWaitMs);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->payload, test::Le32s({kApplicationIdCrossbar, CServerLink::OwnPackedVersion()}));
  ASSERT_TRUE(secondary.SendIdentity(1, kApplicationIdCrossbar, PackedVersion(4, 3, 3, 1)));
  const auto compatibility = secondary.WaitFor(2, test::kDefaultWaitMs);
  ASSERT_TRUE(compatibility.has_value());
  ASSERT_EQ(compatibility->payload.size(), 12u);
  EXPECT_EQ(compatibility->payload[8], 1);  // compatible

  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> arrivals;
  std::vector<std::uint8_t> states;
  for (int i = 0; i < 3; ++i) {
    const auto request = secondary.WaitFor(7001, test::kDefaultWaitMs);
    ASSERT_TRUE(request.has_value());
    ASSERT_EQ(request->payload.size(), 16u);
    arrivals.push_back(Clock::now());
    states.push_back(request->payload[0]);
    ASSERT_TRUE(secondary.SendStatus(7002, kUnconfigured, 0));
  }
  EXPECT_EQ(states.front(), kUnconfigured);
  EXPECT_EQ(states.back(), kActive);  // an unconfigured secondary: the primary serves
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    const auto gapMs = std::chrono::duration_cast<std::chrono::milliseconds>(arrivals[i] - arrivals[i - 1]).count();
    EXPECT_GE(gapMs, 900);
    EXPECT_LE(gapMs, 1600);
  }
  EXPECT_EQ(State().GetFailoverStatus(), 2);
}

TEST_F(FailoverLink, PrimaryFollowsWhatItsSecondaryAnswers) {
  struct Row {
    std::uint8_t answer;
    std::uint16_t clients;
    FailoverState expected;
    const char* line;
  };
  const Row rows[] = {
      {kUnconfigured, 0, FailoverState::Active, "state change from UNKNOWN to UNCONFIGURED"},
      {kStandby, 0, FailoverState::Active, "state change from UNKNOWN to STANDBY"},  // a standing-by partner serves nobody
      {kActive, 0, FailoverState::Active, "state change from UNKNOWN to ACTIVE"},
      {kActive, 2, FailoverState::Standby, "[Failover]: Local Server Inactive / Remote Server Active"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.answer) * 100 + row.clients);
    test::CTraceCapture lines;
    CFailoverPeer& secondary = NewPeer();
    const std::uint16_t port = secondary.Raw().Listen();
    StartPrimary(port);
    AcceptAsSecondary(secondary);
    ASSERT_TRUE(secondary.WaitFor(7001, test::kDefaultWaitMs).has_value());
    ASSERT_TRUE(secondary.SendStatus(7002, row.answer, row.clients));
    EXPECT_TRUE(test::WaitFor([&] { return lines.Count(row.line) == 1; })) << lines.All();
    SleepMs(20);
    EXPECT_EQ(Local(), row.expected);
    EXPECT_EQ(State().RemoteClientCount(), row.clients);
    m_peers.clear();
    service.StopFailover();
  }
}

// However the link ends (here: the secondary closes it after a status
// exchange), the primary sees it lost and links again after 5 s.
TEST_F(FailoverLink, PrimaryLinksAgainAfterEveryLoss) {
  UseManualClock();
  CFailoverPeer& secondary = NewPeer();
  const std::uint16_t port = secondary.Raw().Listen();
  StartPrimary(port);
  for (int loss = 1; loss <= 3; ++loss) {
    SCOPED_TRACE(loss);
    AcceptAsSecondary(secondary);
    ASSERT_TRUE(secondary.WaitFor(7001, test::kDefaultWaitMs).has_value());
    ASSERT_TRUE(secondary.SendStatus(7002, kStandby, 0));
    ASSERT_TRUE(test::WaitFor([&] { return State().Remote() == FailoverState::Standby; }));
    secondary.Raw().Close();
    ASSERT_TRUE(test::WaitFor([&] { return State().Remote() == FailoverState::Unknown; })) << trace.All();
    // The loss marks the partner unknown first and takes over a moment later.
    EXPECT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Active; }));
    Advance(5000);
  }
  AcceptAsSecondary(secondary);
  EXPECT_EQ(trace.Count("[Failover]: Connection lost with Secondary Server"), 3);
}

TEST_F(FailoverLink, PrimaryClosesTheLinkToAnOldSecondary) {
  CFailoverPeer& secondary = NewPeer();
  const std::uint16_t port = secondary.Raw().Listen();
  StartPrimary(port);
  ASSERT_TRUE(secondary.Raw().AcceptOne(test::kDefaultWaitMs));
  ASSERT_TRUE(secondary.WaitFor(0, test::kDefaultWaitMs).has_value());
  ASSERT_TRUE(secondary.SendIdentity(1, kApplicationIdCrossbar, PackedVersion(4, 3, 3, 0)));
  EXPECT_TRUE(secondary.Raw().WaitClosed(test::kDefaultWaitMs));
  EXPECT_EQ(trace.Count("[Failover]: Secondary Server is not compatible ... Version 4.3.3-0"), 1);
  EXPECT_EQ(trace.Count("FAILOVER_STATUS_REQUEST"), 0);
}

TEST_F(FailoverLink, PrimaryWithoutItsSecondaryServesAndLogsTheFirstFailureOnly) {
  UseManualClock();
  StartPrimary(test::FreeTcpPort());
  ASSERT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Active; }));
  EXPECT_EQ(trace.Count("[Failover]: Unable to establish connection with secondary server at 127.0.0.1:"), 1);
  for (int i = 0; i < 3; ++i) {  // three more failed connects, 10 s apart
    Advance(10000);
    SleepMs(30);
  }
  EXPECT_EQ(trace.Count("[Failover]: Unable to establish connection with secondary server"), 1);
  service.StopFailover();

  // An empty configuration never edited (none is loaded here) that names no
  // secondary links with the one kept in the registry (a reset server) ...
  EXPECT_FALSE(registry.FailoverText(kFailoverPartnerValue).empty());
  StartPrimary(0, 0);
  EXPECT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Active; }));
  EXPECT_EQ(trace.Count("linking with the secondary server kept in the registry"), 1);
  EXPECT_EQ(State().GetFailoverStatus(), 2);
  service.StopFailover();

  registry.SetFailoverText(kFailoverPartnerValue, "");  // ... none kept: no secondary configured
  StartPrimary(0, 0);
  EXPECT_TRUE(test::WaitFor([&] { return Local() == FailoverState::Active; }));
  EXPECT_EQ(State().GetFailoverStatus(), 1);
}

}  // namespace
}  // namespace orun
