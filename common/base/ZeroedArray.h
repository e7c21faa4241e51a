#pragma once
// A heap array of plain records that starts all zero without touching its
// pages: calloc hands out fresh zero pages lazily, so a 10 MB table costs
// nothing until it is written. For trivially copyable records only.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace orun {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

template <typename T>
using ZeroedArray = std::unique_ptr<T[], FreeDeleter>;

// Stops the program when memory is exhausted: the configuration cannot run
// without its tables, and our code raises no exceptions.
template <typename T>
ZeroedArray<T> MakeZeroedArray(std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  void* p = std::calloc(count, sizeof(T));
  if (p == nullptr) {
    std::fputs("***ERROR*** out of memory for a configuration table\n", stderr);
    std::abort();
  }
  return ZeroedArray<T>(static_cast<T*>(p));
}

}  // namespace orun
