#pragma once
// /api/v1/status/voiceactivity: GET lists the labels that carry voice now, or
// (with one fixed group's id) the group's members that talk while the group
// itself carries voice.
//
// Threads: as CStatusApiResource.
#include "server/web/CStatusApiResource.h"

namespace orun {

class CVoiceActivityApiResource final : public CStatusApiResource {
 public:
  explicit CVoiceActivityApiResource(const ApiContext& context);
  int HandleGetRequest(const ApiRequest& request, ApiResponse& response) override;
};

}  // namespace orun
