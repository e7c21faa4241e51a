/*
 * Checks the start and stop sequences of the server's threads. A recorder first stands in for the
 * real steps, so the order is compared by name without starting a thread; then a real thread set
 * runs the same sequences twice, and a last case drives single steps to follow the data port. The
 * handler families and trunk pointers are process-wide, so their state outlasts any one set.
 */
#include "server/app/ServerThreads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/net/CIpSocket.h"
#include "server/services/AdministrationServices.h"
#include "server/link/CHandlerFamily.h"
#include "server/admin/COverseerConnectionHandler.h"
#include "server/links/CDudurovUdivoradozaConnectionHandler.h"
#include "server/app/CServerThreadSet.h"
#include "server/app/CoreStandIns.h"
#include "server/app/SipClientThreads.h"
#include "tests/support/FreePort.h"

namespace orun {
namespace {

class CStepNameRecorder final : public IServerThreadSteps {
 public:
  std::vector<std::string> steps;
  // Ignores the context, which is why the sequences can be run with an empty one.
  void Run(ServerThreadStep step, const ServerThreadContext&) override { steps.emplace_back(ServerThreadStepName(step)); }
};

TEST(ServerThreads, StartAndStopRunInTheirFixedOrder) {
  CStepNameRecorder recorder;
  StartServerThreads(recorder, {});
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{
                                "StartAudioMixer", "StartReceiveBuffering", "StartDataProcessing",
                                "StartTelexTrunking", "StartTelexTelephoneInterface", "StartDelecTrunking",
                                "StartGeoMapping", "AdmitConnections", "StartListener", "StartSip", "StartRtsp",
                                "StartWebServer"}));
  // Steps accumulate over calls, so the start names must go before the stop order is compared.
  recorder.steps.clear();
  StopServerThreads(recorder, {});
  // Not a plain reversal of the start: the listener stops before the handler families shut down,
  // and geo mapping, started after the trunks, also stops after them.
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{
                                "StopWebServer", "StopListener", "ShutdownTallyHandlers", "ShutdownClientHandlers",
                                "ShutdownAdministrationHandlers", "StopRtsp", "StopSip", "StopAllSipClients",
                                "StopDelecTrunking", "StopTelexTelephoneInterface", "StopTelexTrunking",
                                "StopGeoMapping", "StopDataProcessing", "StopReceiveBuffering", "StopAudioMixer"}));
}

TEST(CServerThreadSet, StartsEveryThreadStopsThemAllAndStartsThemAgain) {
  CServerThreadSet set;
  ServerThreadContext context;
  context.dataPort = test::FreeTcpPort();
  // Twelve cards exceed the limit, so the total expected below is 20, not 22.
  context.networkCardCount = 12;  // at most 10 receive-buffering threads
  context.interfaceAddresses.assign(12, 0x7F000001);  // each on a port of its own choosing
  context.sampleRateHz = 16000;
  // With the families shut down beforehand, the IsShuttingDown checks in the first pass hold only
  // if starting admits connections again.
  ShutdownOverseerConnectionHandlers();
  ShutdownDudurovUdivoradozaHandlers();
  ShutdownClientConnectionHandlers();
  // The second pass reuses the same set, context and data port, so a stop has to leave all three
  // fit for another start.
  for (int pass = 0; pass < 2; ++pass) {
    StartServerThreads(set, context);
    // mixer, data processing, geo mapping, SIP, RTSP, web, listener, 3 trunks, 10 receive.
    EXPECT_EQ(set.RunningCount(), 6 + 1 + 3 + 10) << "pass " << pass;
    EXPECT_NE(TelexTrunkingThread().load(), nullptr);
    EXPECT_FALSE(AdministrationHandlerFamily().IsShuttingDown());
    EXPECT_FALSE(TallyHandlerFamily().IsShuttingDown());
    EXPECT_FALSE(ClientHandlerFamily().IsShuttingDown());
    StopServerThreads(set, context);
    EXPECT_EQ(set.RunningCount(), 0) << "pass " << pass;
    EXPECT_EQ(TelexTrunkingThread().load(), nullptr);
    EXPECT_EQ(DelecTrunkingThread().load(), nullptr);
    EXPECT_TRUE(AdministrationHandlerFamily().IsShuttingDown());
    EXPECT_FALSE(SipClientStopFlag());
  }
  // The last stop left the administration family shutting down, so no handler is created.
  EXPECT_EQ(CreateOverseerConnectionHandler(), nullptr);
}

TEST(CServerThreadSet, TheDataPortTakesConnectionsFromItsFirstStepBeforeAnyThreadRuns) {
  CServerThreadSet set;
  ServerThreadContext context;
  context.dataPort = test::FreeTcpPort();
  OpenDataPort(set, context);
  EXPECT_EQ(set.RunningCount(), 0);
  // Held in the system's backlog until the listener thread starts.
  CIpSocket client;
  EXPECT_EQ(client.ConnectTcp(0, 0, 0x7F000001, context.dataPort), 0);
  client.Close();
  // Run on its own, with no listener thread ever started, this step still has to close the port.
  set.Run(ServerThreadStep::StopListener, context);
  CIpSocket late;
  EXPECT_NE(late.ConnectTcp(0, 0, 0x7F000001, context.dataPort), 0) << "the port is closed with the listener";
}

}  // namespace
}  // namespace orun
