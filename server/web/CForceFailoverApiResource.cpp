/*
 * Checks that a partner can take over and then only requests the change of roles, so the answer
 * does not wait for it to be carried out.
 */
#include "server/web/CForceFailoverApiResource.h"

#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/failover/CFailoverState.h"

namespace orun {
namespace {

bool HasSecondaryAddress(const CConfigurationData* config) {
  if (config == nullptr) return false;
  // Held until the return, so the address is read under the lock.
  const CConfigurationReadLock store(*config);
  return config->System().Options().secondaryServerAddress != 0;
}

}  // namespace

std::int8_t CForceFailoverApiResource::GetRequiredAccessLevel(int) const { return kAccessMaster; }

int CForceFailoverApiResource::HandlePostRequest(const ApiRequest& request, ApiResponse&) {
  if (!request.pathInfo.empty()) return kApiMalformedUrl;
  CFailoverState* state = PublishedFailoverState();
  if (state == nullptr) return kApiStandbyNotConnected;
  // Only a primary needs the configured address; a server in the other role goes straight on to
  // the check of its partner's state.
  if (state->IsPrimary() && !HasSecondaryAddress(Configuration())) return kApiStandbyNotConnected;
  if (state->Remote() != FailoverState::Standby) return kApiStandbyNotConnected;
  TraceWarning(TraceCode(kTraceWebServer),
               "[%s]: Force Failover API  ... Administrator activated Failover or Failback Pending", "n/a");
  state->RequestHandOver();
  return state->IsPrimary() ? kApiSwitchingToSecondary : kApiSwitchingToPrimary;
}

}  // namespace orun
