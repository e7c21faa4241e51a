/*
 * Checks the order of the server's start and stop steps, then runs the real thread set through two
 * full cycles. The first test swaps in a recorder, so no thread runs and only the order counts.
 * The second looks at the thread count, the published thread pointers and the shutdown flags after
 * each start and stop.
 */
#include "server/core/ServerThreads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/AdministrationServices.h"
#include "server/core/CServerThreadSet.h"
#include "server/core/CoreStandIns.h"
#include "server/core/LinkServices.h"

namespace orun {
namespace {

// Notes the name of each step in place of running it.
class CRecordingSteps final : public IServerThreadSteps {
 public:
  std::vector<std::string> steps;
  void Run(ServerThreadStep step, const ServerThreadContext&) override { steps.emplace_back(ServerThreadStepName(step)); }
};

TEST(ServerThreads, StartAndStopRunInTheirFixedOrder) {
  CRecordingSteps recorder;
  StartServerThreads(recorder, {});
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{
                                "StartAudioMixer", "StartReceiveBuffering", "StartDataProcessing",
                                "StartTelexTrunking", "StartTelexTelephoneInterface", "StartDelecTrunking",
                                "StartGeoMapping", "AdmitConnections", "StartListener", "StartSip", "StartRtsp",
                                "StartWebServer"}));
  recorder.steps.clear();
  StopServerThreads(recorder, {});
  // Stopping is not the plain reverse of starting: the listener goes before the three handler
  // shutdowns, and geo mapping stops after the trunks although it was started after them.
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{
                                "StopWebServer", "StopListener", "ShutdownTallyHandlers", "ShutdownClientHandlers",
                                "ShutdownAdministrationHandlers", "StopRtsp", "StopSip", "StopSipClients",
                                "StopDelecTrunking", "StopTelexTelephoneInterface", "StopTelexTrunking",
                                "StopGeoMapping", "StopDataProcessing", "StopReceiveBuffering", "StopAudioMixer"}));
}

TEST(CServerThreadSet, StartsEveryThreadStopsThemAllAndStartsThemAgain) {
  CServerThreadSet set;
  ServerThreadContext context;
  context.dataPort = 7000;
  context.networkCardCount = 12;  // at most 10 receive-buffering threads
  // The flags are raised as an earlier stop would leave them, so the start has to lower them
  // again.
  AdministrationShutdownFlag() = true;
  TallyHandlersShutdownFlag() = true;
  ClientHandlersShutdownFlag() = true;
  GeoMappingClientTable().clients[5].present = 1;
  // The second pass shows that a stopped set can be started again with the same result.
  for (int pass = 0; pass < 2; ++pass) {
    StartServerThreads(set, context);
    // mixer, data processing, geo mapping, SIP, RTSP, web, listener, 3 trunks, 10 receive.
    EXPECT_EQ(set.RunningCount(), 6 + 1 + 3 + 10) << "pass " << pass;
    EXPECT_NE(TelexTrunkingThread().load(), nullptr);
    EXPECT_FALSE(AdministrationShutdownFlag());
    EXPECT_FALSE(TallyHandlersShutdownFlag());
    EXPECT_FALSE(ClientHandlersShutdownFlag());
    EXPECT_EQ(GeoMappingClientTable().clients[5].present, 0u);
    StopServerThreads(set, context);
    EXPECT_EQ(set.RunningCount(), 0) << "pass " << pass;
    EXPECT_EQ(TelexTrunkingThread().load(), nullptr);
    EXPECT_EQ(DelecTrunkingThread().load(), nullptr);
    EXPECT_TRUE(AdministrationShutdownFlag());
    // This flag is down again after the stop, while the administration flag stays raised until the
    // next start.
    EXPECT_FALSE(SipClientStopFlag());
  }
  EXPECT_EQ(CreateOverseerConnectionHandler(), nullptr);
}

}  // namespace
}  // namespace orun
