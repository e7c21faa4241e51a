// The SIP connection thread on the real registrar: it starts SIP on the
// store's port with the SIP labels as registrar users, gives a device that
// registers under a label's user that label's client and stops the client
// when the device's contact goes; a SIP restart counts the old contacts
// down before the new registrar starts; a removal (a deleted label) stops the
// client of a registered device and erases its user.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "server/config/CCredentialsEditor.h"
#include "server/channel/CClientStatistics.h"
#include "server/session/tests/SessionTestSupport.h"
#include "server/sip/CSipConnectionThread.h"
#include "server/links/CTelexTelephoneInterfaceThread.h"
#include "server/sip/tests/SipScenarios.h"
#include "server/sip/tests/SippPeer.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

constexpr int kAlice = 0;

TEST(SipConnectionThread, GivesARegisteringDeviceItsLabelsClientUntilItsContactGoesThroughARestartOrItsLabelIsRemoved) {
  test::CTempFolder folder;
  test::CSessionWorld world;
  CConfigurationData& config = *world.configuration;
  const std::uint16_t sipPort = test::FreeUdpPort();
  config.System().Options().primaryServerSipPort = sipPort;
  config.System().Options().audioMixSampleRateHz = 8000;
  world.AddClient(kAlice, 100, "ALICE");
  ASSERT_TRUE(config.InitClientOptions(kAlice));
  CCredentialsEditor credentials(config);
  ASSERT_TRUE(credentials.SetClientLoginName(kAlice, "alice"));
  ASSERT_TRUE(credentials.SetClientLoginPassword(kAlice, "secret-a"));
  ASSERT_TRUE(world.Session(kAlice).AllocateAudioBuffers());
  CClientStatistics statistics;
  std::atomic<int> liveCount{0};
  std::atomic<bool> stopFlag{false};
  SipClientServices services;
  services.configuration = &config;
  services.sessions = &world.sessions;
  services.tables = world.tables.get();
  services.statistics = &statistics;
  services.portStatus = &TelephoneInterfacePortStatus();  // its link is down: nothing reported
  services.liveCount = &liveCount;
  services.stopFlag = &stopFlag;
  services.ownAddressHost = 0x7F000001;

  test::CTraceCapture trace;
  CSipConnectionThread thread(services, folder.Path());
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(test::WaitFor([&] {
    return trace.Count("Server ready for SIP connections ...  IP Address: 127.0.0.1:" + std::to_string(sipPort)) == 1;
  }));
  EXPECT_FALSE(world.Session(kAlice).SipClient().IsAttached()) << "a device label waits for its device";

  const std::vector<std::string> alice = {"-s", "alice", "-au", "alice", "-ap", "secret-a"};
  const std::uint16_t contactPort = test::FreeUdpPort();
  test::RegisterSteps steps;
  {
    test::CSippPeer device(folder.Path(), "register");
    device.Start(test::RegisterScenario(steps), sipPort, contactPort, alice);
    ASSERT_EQ(device.Wait(), 0) << device.Log();
  }
  EXPECT_TRUE(test::WaitFor([&] { return world.Session(kAlice).SipClient().IsAttached(); }, 5000));
  EXPECT_TRUE(test::WaitFor([&] {
    return trace.Count("[ALICE]: SIP Client ready for session activation ... Address of Record: alice@127.0.0.1") == 1;
  }));

  steps.expires = 0;
  {
    test::CSippPeer device(folder.Path(), "unregister");
    device.Start(test::RegisterScenario(steps), sipPort, contactPort, alice);
    ASSERT_EQ(device.Wait(), 0) << device.Log();
  }
  EXPECT_TRUE(test::WaitFor([&] { return liveCount.load() == 0; }, 10000)) << "the last contact gone stops the client";
  EXPECT_FALSE(world.Session(kAlice).SipClient().IsAttached());

  steps.expires = 60;
  {
    test::CSippPeer device(folder.Path(), "again");
    device.Start(test::RegisterScenario(steps), sipPort, contactPort, alice);
    ASSERT_EQ(device.Wait(), 0) << device.Log();
  }
  ASSERT_TRUE(test::WaitFor([&] { return world.Session(kAlice).SipClient().IsAttached(); }, 5000));

  // A SIP restart stops the client. The old registrar's contacts are counted
  // down before the new one starts, so a device back with its old contact
  // at once (before any pass) still gets its client.
  const std::string ready = "Server ready for SIP connections ...  IP Address: 127.0.0.1:" + std::to_string(sipPort);
  thread.RequestRestart();
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count(ready) == 2; }));
  const std::vector<std::string> lines = trace.Lines();
  const auto line = [&](const std::string& part, int nth) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(part) != std::string::npos && --nth == 0) return i;
    return lines.size();
  };
  EXPECT_LT(line("[ALICE]: SIP Client De-registration", 2), line(ready, 2)) << trace.All();
  {
    test::CSippPeer device(folder.Path(), "back");
    device.Start(test::RegisterScenario(steps), sipPort, contactPort, alice);
    ASSERT_EQ(device.Wait(), 0) << device.Log();
  }
  ASSERT_TRUE(test::WaitFor([&] { return world.Session(kAlice).SipClient().IsAttached(); }, 5000));
  EXPECT_EQ(trace.Count("[ALICE]: SIP Client ready for session activation"), 3);

  EXPECT_TRUE(thread.RemoveSipClient(kAlice)) << "its registrar user erased";
  EXPECT_FALSE(world.Session(kAlice).SipClient().IsAttached()) << "the removal waits for the client";
  steps.finalCode = 401;  // the answer to the digest: no such user now
  {
    test::CSippPeer device(folder.Path(), "refused");
    device.Start(test::RegisterScenario(steps), sipPort, contactPort, alice);
    ASSERT_EQ(device.Wait(), 0) << device.Log();
  }
  thread.Stop();
  EXPECT_EQ(liveCount.load(), 0);
}

}  // namespace
}  // namespace orun
