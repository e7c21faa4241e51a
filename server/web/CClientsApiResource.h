#pragma once
// /api/v1/config/clients: GET shows the clients of local system 0; PUT, POST and
// DELETE act on labels of any category, as /api/v1/config/labels does.
//
// Threads: as CBaseApiResource.
#include "server/web/CLabelsApiResource.h"

namespace orun {

class CClientsApiResource final : public CLabelsApiResource {
 public:
  using CLabelsApiResource::CLabelsApiResource;
  std::uint8_t GetLabelCategory() const override { return kKindClient; }
};

}  // namespace orun
