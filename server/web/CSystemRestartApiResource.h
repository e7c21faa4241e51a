#pragma once
// /api/v1/action/systemrestart: POST asks the application to restart every
// server thread (the web server's among them, which clears the access
// tokens) at once.
//
// Threads: as CBaseApiResource.
#include "server/web/CBaseApiResource.h"

namespace orun {

class CSystemRestartApiResource final : public CBaseApiResource {
 public:
  using CBaseApiResource::CBaseApiResource;
  std::int8_t GetRequiredAccessLevel(int method) const override;
  int HandlePostRequest(const ApiRequest& request, ApiResponse& response) override;
};

}  // namespace orun
