#pragma once
// A value's bytes (its first bytes, where given) as a scripted peer sends
// them.
#include <cstdint>
#include <cstring>
#include <vector>

namespace orun::test {

template <class T>
std::vector<std::uint8_t> AsBytes(const T& value, std::size_t bytes = sizeof(T)) {
  std::vector<std::uint8_t> out(bytes);
  std::memcpy(out.data(), &value, bytes);
  return out;
}

}  // namespace orun::test
