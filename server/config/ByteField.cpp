/*
 * Compares or copies one field of two records as raw bytes at the same offset in both. One mask
 * serves each byte of the field, and bits outside it neither count nor change.
 */
#include "server/config/ByteField.h"

namespace orun {

bool ByteFieldEquals(const void* a, const void* b, const ByteField& field) {
  const auto* pa = static_cast<const std::uint8_t*>(a) + field.offset;
  const auto* pb = static_cast<const std::uint8_t*>(b) + field.offset;
  for (std::size_t i = 0; i < field.width; ++i) {
    if ((pa[i] & field.mask) != (pb[i] & field.mask)) return false;
  }
  return true;
}

void CopyByteField(void* to, const void* from, const ByteField& field) {
  auto* pt = static_cast<std::uint8_t*>(to) + field.offset;
  const auto* pf = static_cast<const std::uint8_t*>(from) + field.offset;
  for (std::size_t i = 0; i < field.width; ++i) {
    // With mask 0x0F, a target of 0xA5 and a source of 0x3C give 0xAC.
    pt[i] = static_cast<std::uint8_t>((pt[i] & ~field.mask) | (pf[i] & field.mask));
  }
}

}  // namespace orun
