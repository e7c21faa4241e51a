#pragma once
// /api/v1/action/forcefailover: POST hands the active role to the partner
// server through the running failover state's hand-over request, which the
// failover thread carries out. Refused (24) without a standby partner, and
// on a primary without a secondary address.
//
// Threads: as CBaseApiResource; the failover state is read through its atomics.
#include "server/web/CBaseApiResource.h"

namespace orun {

class CForceFailoverApiResource final : public CBaseApiResource {
 public:
  using CBaseApiResource::CBaseApiResource;
  std::int8_t GetRequiredAccessLevel(int method) const override;
  int HandlePostRequest(const ApiRequest& request, ApiResponse& response) override;
};

}  // namespace orun
