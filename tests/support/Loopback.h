#pragma once
// Loopback addresses of tests, in host order as every address above the
// socket layer.
#include <cstdint>

namespace orun::test {

inline constexpr std::uint32_t kLoopbackHost = 0x7F000001;       // 127.0.0.1
inline constexpr std::uint32_t kOtherLoopbackHost = 0x7F000002;  // this machine too, another sender

}  // namespace orun::test
