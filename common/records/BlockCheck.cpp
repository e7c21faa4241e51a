/*
 * Tests the size before the pointer and traces each refusal with its reason; a null block passes
 * when its size is 0.
 */
#include "common/records/BlockCheck.h"

#include "common/log/Trace.h"

namespace orun {

bool IsBlockAcceptable(const char* what, const void* block, std::size_t size, std::size_t capacity) {
  if (size > capacity) {
    TracePrint("***ERROR*** %s of %zu bytes ignored: the record holds %zu", what, size, capacity);
    return false;
  }
  if (block == nullptr && size > 0) {
    TracePrint("***ERROR*** %s ignored: no data", what);
    return false;
  }
  return true;
}

}  // namespace orun
