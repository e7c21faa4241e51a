// Many panels leaving at once while data processing and the mixer run: each
// logout waits for the control mutexes it needs instead of going on without
// them, and every session ends logged out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/audio/CAudioMixerThread.h"
#include "server/link/tests/ClientHandlerTestSupport.h"
#include "server/session/CClientSession.h"
#include "server/session/CDataProcessingThread.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

constexpr int kPanels = 500;

TEST(MassLogout, PanelsLeavingAtOnceAllGetTheControlTheirLogoutNeeds) {
  test::CClientWorld world;
  for (int client = 1; client <= kPanels; ++client) {
    const std::string name = "desk" + std::to_string(client);
    world.AddLoginClient(client, test::kPanelType, name, "pw");
  }
  CAudioMixerThread mixer;
  mixer.Configure(&world.sessions, 8000, nullptr);
  ASSERT_TRUE(mixer.Start());
  CDataProcessingThread processing(world.environment, DataProcessingControlMutex(), MixerControlMutex(),
                                   FilterChangedFlag());
  ASSERT_TRUE(processing.Start());
  {
    test::CTestServer server(world);
    std::vector<std::unique_ptr<test::CTestConnection>> links;
    for (int client = 1; client <= kPanels; ++client) {
      // A hundred panels per address, as sites put them behind one machine:
      // the data port admits only so many links from one address.
      const std::string from = "127.0.1." + std::to_string(1 + client / 100);
      links.push_back(std::make_unique<test::CTestConnection>(server.Port(), kApplicationIdDeskset,
                                                              test::PackedVersion(4, 3, 3, 1), from.c_str()));
      links.back()->client.Login("desk" + std::to_string(client), "pw");
    }
    for (const auto& link : links)
      ASSERT_TRUE(test::WaitFor([&] { return link->client.Has(MessageId::CLIENT_LOGIN_COMPLETE); }));

    test::CAllTracesOn allTraces;
    test::CTraceCapture trace;
    for (const auto& link : links) link->client.Disconnect();  // every link closes before any thread is joined
    links.clear();
    EXPECT_TRUE(test::WaitFor(
        [&] {
          for (int client = 1; client <= kPanels; ++client)
            if (world.Session(client).LoginCount().load() != 0) return false;
          return true;
        },
        30000));
    EXPECT_EQ(trace.Count("unable to get control"), 0) << trace.All().substr(0, 2000);
  }
  processing.Stop();
  mixer.Stop();
}

}  // namespace
}  // namespace orun
