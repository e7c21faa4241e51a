#pragma once
// splitmix64's finaliser: spreads a value over all 64 bits, so values that
// differ in a few low bits (neighbouring indexes, close times) hash far apart.
#include <cstdint>

namespace orun {

constexpr std::uint64_t SplitMix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace orun
