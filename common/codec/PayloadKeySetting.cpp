/*
 * Forwards the payload-key functions to one CKeySetting object shared by the whole process and
 * constructed with the built-in key.
 */
#include "common/codec/PayloadKeySetting.h"

#include "common/base/CKeySetting.h"

namespace orun {
namespace {

constexpr PayloadKey kBuiltIn = {0x5e, 0x7d, 0x21, 0xf0, 0xc3, 0xa9, 0x6b, 0x48, 0xd0, 0x2f, 0x7e,
                                 0x91, 0x5a, 0xc3, 0x6b, 0x08, 0x4f, 0x1d, 0x97, 0xe2, 0xa0, 0x5c,
                                 0x83, 0xb6, 0xe1, 0x9f, 0x4d, 0x27, 0xc0, 0x8a, 0x35, 0xb1};

// The function-local static is built once, on the first call, even when several threads arrive
// together, so callers need no set-up step.
CKeySetting<kPayloadKeyBytes>& Setting() {
  static CKeySetting<kPayloadKeyBytes> setting("payload key", kBuiltIn);
  return setting;
}

}  // namespace

const PayloadKey& BuiltInPayloadKey() { return Setting().BuiltIn(); }
PayloadKey DefaultPayloadKey() { return Setting().Get(); }
bool SetDefaultPayloadKey(const std::uint8_t* key, std::size_t length) { return Setting().Set(key, length); }
void RestoreBuiltInPayloadKey() { Setting().Restore(); }

}  // namespace orun
