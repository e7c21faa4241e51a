#pragma once
// Little-endian field access for everything that travels or is stored:
// control frames, audio datagrams, records and files. Byte by byte, so any
// alignment is fine.
#include <cstdint>
#include <cstring>

namespace orun {

inline void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t GetLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// An IEEE double stored in the host's (little-endian) byte order at any offset.
inline double GetLeDouble(const std::uint8_t* p) {
  static_assert(sizeof(double) == 8);
  double value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace orun
