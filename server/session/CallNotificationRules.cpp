/*
 * Decides from a client's program version whether it takes an added talk key, and searches or
 * extends its key block; the block's count is checked before it is used to index the entries.
 */
#include "server/session/CallNotificationRules.h"

namespace orun {
namespace {

bool IsValidCount(int count) { return count >= 0 && count <= kMaxSelectors; }

// The lower bound is included, the upper is not: iOS 3.1.0-26 passes, 3.1.0-27 does not. Only the
// first test names the platform.
bool InRange(const CSoftwareVersion& v, SoftwarePlatform platform, const std::uint16_t (&from)[4],
             const std::uint16_t (&below)[4]) {
  return v.IsAtLeastOnPlatform(platform, from[0], from[1], from[2], from[3]) &&
         v.IsOlderThan(below[0], below[1], below[2], below[3]);
}

}  // namespace

bool TakesAutomaticTalkSelector(const CSoftwareVersion& v) {
  constexpr std::uint16_t kAny = CSoftwareVersion::kAny;
  return InRange(v, SoftwarePlatform::Ios, {3, 0, kAny, 0}, {3, 1, 0, 27}) ||
         InRange(v, SoftwarePlatform::Droid, {3, 0, kAny, 0}, {3, 4, 3, kAny}) ||
         v.IsAtLeastOnPlatform(SoftwarePlatform::Mac, 3, 2, kAny, 0) ||
         v.IsAtLeastOnPlatform(SoftwarePlatform::Linux, 3, 2, kAny, 0) ||
         v.IsAtLeastOnPlatform(SoftwarePlatform::WindowsX86, 4, 0, 0, 8);
}

bool HasTalkSelector(const tagSelectorAssignments& block, std::int16_t labelId) {
  const int count = block.selectorCount;
  if (!IsValidCount(count)) return false;
  for (int i = 0; i < count; ++i) {
    const tagSelectorAssignment& entry = block.entries[i];
    if (entry.labelId == labelId && (entry.type & kSelectorTalk)) return true;
  }
  return false;
}

bool AppendTalkSelector(tagSelectorAssignments& block, std::int16_t labelId) {
  const int count = block.selectorCount;
  // A full block is valid to search but not to extend: with 1,099 keys the new one takes index
  // 1,099, with 1,100 it is refused.
  if (!IsValidCount(count) || count >= kMaxSelectors) return false;
  tagSelectorAssignment& entry = block.entries[count];
  // Resets the slot first, so fields not set here hold no leftovers.
  entry = tagSelectorAssignment{};
  entry.labelId = labelId;
  entry.type = kSelectorTalk;
  block.selectorCount = static_cast<std::int16_t>(count + 1);
  return true;
}

}  // namespace orun
