#pragma once
// The pictures built into Deskset, under their resource numbers. Each is
// stored as PNG bytes and marked with the form it is loaded as: Png (drawn
// with its alpha) or Bitmap (opaque, drawn by plain copy). The build draws
// them (tools/skinart) and generates the table.
#include <cstddef>
#include <span>

namespace orun {

enum class SkinResourceKind { Png, Bitmap };

struct SkinResource {
  int id;
  SkinResourceKind kind;
  const unsigned char* bytes;
  std::size_t size;
};

// Every embedded picture, sorted by number (generated).
std::span<const SkinResource> SkinResources();

// The picture with that number and form, or nullptr: a number that exists
// only in the other form is missing, as a resource of another type is.
const SkinResource* FindSkinResource(int id, SkinResourceKind kind);

}  // namespace orun
