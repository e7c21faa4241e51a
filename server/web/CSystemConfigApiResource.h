#pragma once
// /api/v1/config/system: GET answers the system settings as the JSON view
// writes them (the master login name as "OVERSEER_LOGIN_NAME"; the master
// password never leaves); PUT changes them from a body.
//
// A PUT reads its whole body onto copies of the system options and the
// master credentials (SystemSettingsBody.h) and stores them in one step
// under the store's edit lock: readers never see half a change, and a body
// with a value the record cannot hold changes nothing. A PUT that changes
// anything asks for a save in 10 s and marks the change for the failover
// partner and the consoles, except that a changed primary address, data
// port or audio port is not pushed: a client given those would reconnect
// at once to where the server does not listen yet; it learns them when it
// logs in after the next restart, which is also when they take effect.
//
// Threads: as CBaseApiResource.
#include "server/web/CBaseApiResource.h"

namespace orun {

class CSystemConfigApiResource final : public CBaseApiResource {
 public:
  using CBaseApiResource::CBaseApiResource;
  std::int8_t GetRequiredAccessLevel(int method) const override;
  int HandleGetRequest(const ApiRequest& request, ApiResponse& response) override;
  int HandlePutRequest(const ApiRequest& request, ApiResponse& response) override;
};

}  // namespace orun
