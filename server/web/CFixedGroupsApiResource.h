#pragma once
// /api/v1/config/fixedgroups: GET shows the local fixed groups; PUT, POST and
// DELETE act on labels of any category, as /api/v1/config/labels does.
//
// Threads: as CBaseApiResource.
#include "server/web/CLabelsApiResource.h"

namespace orun {

class CFixedGroupsApiResource final : public CLabelsApiResource {
 public:
  using CLabelsApiResource::CLabelsApiResource;
  std::uint8_t GetLabelCategory() const override { return kKindFixedGroup; }
};

}  // namespace orun
