#pragma once
// HRESULT-style results where the wire or a caller expects them: an errno
// value in the Win32 facility.
#include <cstdint>

namespace orun {

constexpr std::int32_t HresultFromErrno(int error) {
  return static_cast<std::int32_t>(0x80070000u | (static_cast<unsigned>(error) & 0xFFFFu));
}

// The unspecified failure an operation answers when it has nothing to act on
// (a device that was not found).
constexpr std::int32_t kHresultFail = static_cast<std::int32_t>(0x80004005u);

}  // namespace orun
