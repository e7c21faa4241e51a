#pragma once
// HRESULT-style results where the wire or a caller expects them: an errno
// value in the Win32 facility.
#include <cstdint>

namespace orun {

constexpr std::int32_t HresultFromErrno(int error) {
  return static_cast<std::int32_t>(0x80070000u | (static_cast<unsigned>(error) & 0xFFFFu));
}

}  // namespace orun
