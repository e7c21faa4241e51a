#pragma once
// /api/v1/status/partylineactivity: GET lists, per party line in use, the
// clients talking on it and listening to it; with a list of party-line ids,
// those party lines' objects.
//
// Threads: as CStatusApiResource.
#include "server/web/CStatusApiResource.h"

namespace orun {

class CPartylineActivityApiResource final : public CStatusApiResource {
 public:
  explicit CPartylineActivityApiResource(const ApiContext& context);
  int HandleGetRequest(const ApiRequest& request, ApiResponse& response) override;
};

}  // namespace orun
