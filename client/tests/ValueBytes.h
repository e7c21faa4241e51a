#pragma once
// A value's bytes as a scripted server sends them.
#include <cstdint>
#include <cstring>
#include <vector>

namespace orun::test {

template <class T>
std::vector<std::uint8_t> AsBytes(const T& value) {
  std::vector<std::uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

}  // namespace orun::test
