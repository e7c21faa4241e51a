/*
 * Passes a restart request on to the application and answers kApiRestarting. A path behind the
 * resource's own or a missing application control ends the request before anything is logged as
 * requested or restarted; the log line comes first, so it is written before the restart is asked
 * for.
 */
#include "server/web/CSystemRestartApiResource.h"

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "server/services/IApplicationControl.h"

namespace orun {

std::int8_t CSystemRestartApiResource::GetRequiredAccessLevel(int) const { return kAccessMaster; }

int CSystemRestartApiResource::HandlePostRequest(const ApiRequest& request, ApiResponse&) {
  if (!request.pathInfo.empty()) return kApiMalformedUrl;
  IApplicationControl* control = Server().control;
  if (control == nullptr) {
    TraceError(TraceCode(kTraceWebServer), "CSystemRestartApiResource::HandlePostRequest(): no application to restart");
    return kApiUndefined;
  }
  LogActivity("[%s]: System Restart requested.", "n/a");
  control->RequestRestart(0);
  return kApiRestarting;
}

}  // namespace orun
