/*
 * Answers the server's status figures as text, rated against the number of configured local
 * clients. The figures come from the sessions and the status interface, the client count from the
 * configuration that WithSources holds under its read lock.
 */
#include "server/web/CSystemStatusApiResource.h"

#include "server/web/SystemStatusEntries.h"

namespace orun {

CSystemStatusApiResource::CSystemStatusApiResource(const ApiContext& context)
    : CStatusApiResource(context, kAccessDiagnostic) {}

int CSystemStatusApiResource::HandleGetRequest(const ApiRequest& request, ApiResponse& response) {
  if (!request.pathInfo.empty()) return kApiMalformedUrl;
  const IServerStatus* status = Server().status;
  // Tested here because WithSources checks only the configuration and the session tables.
  if (status == nullptr) return kApiUndefined;
  return WithSources([&](const ActivitySources& sources, const SessionEnvironment& sessions) {
    const int configuredClients = sources.configuration.LocalKindCount(kKindClient);
    response.body += SystemStatusText(MakeSystemStatusEntries(ReadSystemStatusFigures(sessions, *status), configuredClients));
    return kApiOk;
  });
}

}  // namespace orun
