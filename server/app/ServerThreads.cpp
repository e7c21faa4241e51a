/*
 * Walks the fixed start and stop orders, handing one step at a time to the given
 * IServerThreadSteps on the calling thread. OpenDataPort stands in neither order, so a caller must
 * run it separately, ahead of StartServerThreads. The step names turn the enum into text.
 */
#include "server/app/ServerThreads.h"

#include "common/log/Trace.h"

namespace orun {

const char* ServerThreadStepName(ServerThreadStep step) {
  // With no default case, a compiler can warn when a new step has no name here; until it gets one
  // it shows as "?".
  switch (step) {
    case ServerThreadStep::OpenDataPort: return "OpenDataPort";
    case ServerThreadStep::StartAudioMixer: return "StartAudioMixer";
    case ServerThreadStep::StartReceiveBuffering: return "StartReceiveBuffering";
    case ServerThreadStep::StartDataProcessing: return "StartDataProcessing";
    case ServerThreadStep::StartTelexTrunking: return "StartTelexTrunking";
    case ServerThreadStep::StartTelexTelephoneInterface: return "StartTelexTelephoneInterface";
    case ServerThreadStep::StartDelecTrunking: return "StartDelecTrunking";
    case ServerThreadStep::StartGeoMapping: return "StartGeoMapping";
    case ServerThreadStep::AdmitConnections: return "AdmitConnections";
    case ServerThreadStep::StartListener: return "StartListener";
    case ServerThreadStep::StartSip: return "StartSip";
    case ServerThreadStep::StartRtsp: return "StartRtsp";
    case ServerThreadStep::StartWebServer: return "StartWebServer";
    case ServerThreadStep::StopWebServer: return "StopWebServer";
    case ServerThreadStep::StopListener: return "StopListener";
    case ServerThreadStep::ShutdownTallyHandlers: return "ShutdownTallyHandlers";
    case ServerThreadStep::ShutdownClientHandlers: return "ShutdownClientHandlers";
    case ServerThreadStep::ShutdownAdministrationHandlers: return "ShutdownAdministrationHandlers";
    case ServerThreadStep::StopRtsp: return "StopRtsp";
    case ServerThreadStep::StopSip: return "StopSip";
    case ServerThreadStep::StopAllSipClients: return "StopAllSipClients";
    case ServerThreadStep::StopDelecTrunking: return "StopDelecTrunking";
    case ServerThreadStep::StopTelexTelephoneInterface: return "StopTelexTelephoneInterface";
    case ServerThreadStep::StopTelexTrunking: return "StopTelexTrunking";
    case ServerThreadStep::StopGeoMapping: return "StopGeoMapping";
    case ServerThreadStep::StopDataProcessing: return "StopDataProcessing";
    case ServerThreadStep::StopReceiveBuffering: return "StopReceiveBuffering";
    case ServerThreadStep::StopAudioMixer: return "StopAudioMixer";
  }
  return "?";
}

// Kept out of kServerStartOrder so that the sessions can be made between this step and the other
// twelve.
void OpenDataPort(IServerThreadSteps& steps, const ServerThreadContext& context) {
  steps.Run(ServerThreadStep::OpenDataPort, context);
}

void StartServerThreads(IServerThreadSteps& steps, const ServerThreadContext& context) {
  // Run returns nothing, so a failed step cannot end the loop: if StartSip fails, StartRtsp and
  // StartWebServer still run. Each step begins only after the previous Run has returned.
  for (ServerThreadStep step : kServerStartOrder) steps.Run(step, context);
}

void StopServerThreads(IServerThreadSteps& steps, const ServerThreadContext& context) {
  TracePrint("[-] Stopping Server Threads...");
  // All fifteen stop steps run whatever the start achieved, so an implementation must accept a
  // stop for something that is not running.
  for (ServerThreadStep step : kServerStopOrder) steps.Run(step, context);
  TracePrint("[-] All Threads stopped!!!");
}

}  // namespace orun
