#pragma once
// /api/v1/status/system: GET answers the server's up time, processor load,
// failover status, client connections, audio streams and trunk links, each with
// a severity.
//
// Threads: as CStatusApiResource.
#include "server/web/CStatusApiResource.h"

namespace orun {

class CSystemStatusApiResource final : public CStatusApiResource {
 public:
  explicit CSystemStatusApiResource(const ApiContext& context);
  int HandleGetRequest(const ApiRequest& request, ApiResponse& response) override;
};

}  // namespace orun
