#pragma once
// /api/v1/status/selectoractivity: GET lists, per active client, the labels it
// talks and listens to; with a list of client ids, those clients' objects.
//
// Threads: as CStatusApiResource.
#include "server/web/CStatusApiResource.h"

namespace orun {

class CSelectorActivityApiResource final : public CStatusApiResource {
 public:
  explicit CSelectorActivityApiResource(const ApiContext& context);
  int HandleGetRequest(const ApiRequest& request, ApiResponse& response) override;
};

}  // namespace orun
