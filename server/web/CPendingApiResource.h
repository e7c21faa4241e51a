#pragma once
// The resources whose operations are still to be built: each already has its
// path and its access levels, so the access check is enforced on it, and
// answers "method not supported" to every method until its class is filled.
//
// Threads: as CBaseApiResource.
#include "server/web/CBaseApiResource.h"

namespace orun {

template <std::int8_t kLevel, std::int8_t kDeleteLevel = kLevel>
class CPendingApiResource final : public CBaseApiResource {
 public:
  using CBaseApiResource::CBaseApiResource;
  std::int8_t GetRequiredAccessLevel(int method) const override {
    return method == kApiDelete ? kDeleteLevel : kLevel;
  }
};

using CLabelsApiResource = CPendingApiResource<kAccessStandard, kAccessMaster>;
using CClientsApiResource = CPendingApiResource<kAccessStandard, kAccessMaster>;
using CPartyLinesApiResource = CPendingApiResource<kAccessStandard, kAccessMaster>;
using CFixedGroupsApiResource = CPendingApiResource<kAccessStandard, kAccessMaster>;

}  // namespace orun
