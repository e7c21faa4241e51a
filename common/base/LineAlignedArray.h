#pragma once
// A heap array that starts on a 64-byte cache line: whole-line vector loads
// and stores into it never split a line, and streaming stores, which need
// that alignment, can fill it. For trivially destructible elements.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace orun {

inline constexpr std::size_t kCacheLineBytes = 64;

struct LineAlignedDelete {
  void operator()(void* p) const { ::operator delete[](p, std::align_val_t{kCacheLineBytes}); }
};

template <typename T>
using LineAlignedArray = std::unique_ptr<T[], LineAlignedDelete>;

// Zeroed: every element value-initialised; otherwise the pages stay
// untouched until written. Null where memory is exhausted.
template <typename T>
LineAlignedArray<T> MakeLineAlignedArray(std::size_t count, bool zeroed) {
  static_assert(std::is_trivially_destructible_v<T>);
  const std::align_val_t line{kCacheLineBytes};
  return LineAlignedArray<T>(zeroed ? new (line, std::nothrow) T[count]() : new (line, std::nothrow) T[count]);
}

}  // namespace orun
