#pragma once
// The first check of every whole-record setter: a received block is copied
// only when it fits the record (a larger one is ignored) and is there.
#include <cstddef>

namespace orun {

// True when `size` bytes at `block` may be copied into a record of
// `capacity` bytes; otherwise traces "what" was refused and returns false.
bool IsBlockAcceptable(const char* what, const void* block, std::size_t size, std::size_t capacity);

}  // namespace orun
