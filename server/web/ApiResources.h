#pragma once
// The twelve resources of one start of the web server, in the order of
// kApiResourcePaths.
#include <array>
#include <memory>

#include "server/web/ApiPaths.h"
#include "server/web/CBaseApiResource.h"

namespace orun {

using ApiResourceSet = std::array<std::unique_ptr<CBaseApiResource>, kApiResourceCount>;

ApiResourceSet MakeApiResources(const ApiContext& context);

}  // namespace orun
