/*
 * Holds one process-wide payload key that starts as the built-in value and can be replaced or
 * restored while the program runs. One mutex guards the current key, and readers get a copy, so a
 * change reaches only later calls of DefaultPayloadKey.
 */
#include "common/PayloadKeySetting.h"

#include <mutex>

#include "common/Trace.h"

namespace orun {
namespace {

constexpr PayloadKey kBuiltIn = {0x5e, 0x7d, 0x21, 0xf0, 0xc3, 0xa9, 0x6b, 0x48, 0xd0, 0x2f, 0x7e,
                                 0x91, 0x5a, 0xc3, 0x6b, 0x08, 0x4f, 0x1d, 0x97, 0xe2, 0xa0, 0x5c,
                                 0x83, 0xb6, 0xe1, 0x9f, 0x4d, 0x27, 0xc0, 0x8a, 0x35, 0xb1};

std::mutex g_mutex;
PayloadKey g_key = kBuiltIn;

}  // namespace

// Needs no lock: the constant never changes, so the reference stays valid.
const PayloadKey& BuiltInPayloadKey() { return kBuiltIn; }

PayloadKey DefaultPayloadKey() {
  std::lock_guard lock(g_mutex);
  return g_key;
}

bool SetDefaultPayloadKey(const std::uint8_t* key, std::size_t length) {
  // Checked before the lock is taken, so a refused key leaves the current one in place and the
  // trace is written without holding the mutex.
  if (!key || length != kPayloadKeyBytes) {
    TracePrint("ERROR: SetDefaultPayloadKey: the payload key must be %d bytes", static_cast<int>(kPayloadKeyBytes));
    return false;
  }
  std::lock_guard lock(g_mutex);
  std::copy(key, key + length, g_key.begin());
  return true;
}

void RestoreBuiltInPayloadKey() {
  std::lock_guard lock(g_mutex);
  g_key = kBuiltIn;
}

}  // namespace orun
