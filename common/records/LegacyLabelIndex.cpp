/*
 * Turns a bit of the old 300-bit set into a local kind and number by subtracting the start of its
 * range.
 */
#include "common/records/LegacyLabelIndex.h"

#include "common/records/ConfigurationLimits.h"

namespace orun {
namespace {

constexpr int kLegacyPartyLineBase = 200;
constexpr int kLegacyFixedGroupBase = 250;

}  // namespace

bool LegacyIndexIdentity(int bit, int& kind, int& number) {
  // On false, kind and number keep the caller's values.
  if (bit < 0 || bit >= kLegacyIndexBits) return false;
  if (bit < kLegacyPartyLineBase) {
    kind = kKindClient;
    number = bit;
  } else if (bit < kLegacyFixedGroupBase) {
    kind = kKindPartyLine;
    number = bit - kLegacyPartyLineBase;
  } else {
    kind = kKindFixedGroup;
    number = bit - kLegacyFixedGroupBase;
  }
  return true;
}

}  // namespace orun
