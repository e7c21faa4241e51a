#pragma once
// The window a skin key belongs to: it receives the key's commands (posted,
// so they are handled after the key's own change is complete) and repaints
// what the key invalidates. Called on the user-interface thread only.
#include <cstdint>

#include "deskset/SkinGeometry.h"

namespace orun {

class ISkinKeyWindow {
 public:
  virtual ~ISkinKeyWindow() = default;
  // A command message: id and its 32-bit parameter (selector commands carry
  // the selector number in bits 0-15 and the part bits from bit 16).
  virtual void PostCommand(std::uint32_t id, std::uint32_t parameter) = 0;
  virtual void Invalidate(const SkinRect& rect) = 0;
};

}  // namespace orun
