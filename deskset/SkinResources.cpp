/*
 * Looks up a built-in picture by a linear search over the generated table.
 */
#include "deskset/SkinResources.h"

namespace orun {

const SkinResource* FindSkinResource(int id, SkinResourceKind kind) {
  for (const SkinResource& resource : SkinResources()) {
    if (resource.id == id && resource.kind == kind) return &resource;
  }
  return nullptr;
}

}  // namespace orun
