#pragma once
// CALLER_ID_INDICATION from a device client (52 bytes): the caller number
// as 8-bit text in a 21-byte field at 0, the caller name as 8-bit text in a
// 31-byte field at 21. A field need not end with a NUL: each is read only
// up to its own end, so nothing from the wire runs past it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orun {

constexpr std::size_t kCallerIdIndicationBytes = 52;
constexpr std::size_t kCallerIdNumberBytes = 21;
constexpr std::size_t kCallerIdNameBytes = 31;

struct CallerIdIndication {
  std::string number;  // 8-bit text, at most 21 bytes, no NUL
  std::string name;    // 8-bit text, at most 31 bytes, no NUL
};

// False (out untouched) when fewer than 52 bytes arrived; extra bytes are ignored.
[[nodiscard]] bool ReadCallerIdIndication(const std::uint8_t* payload, std::size_t length, CallerIdIndication& out);

}  // namespace orun
