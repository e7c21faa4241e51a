#include "server/config/ConfigurationLineage.h"

#include <random>

#include "common/base/SplitMix64.h"

namespace orun {
namespace {

// A lineage of the value with the old-file mark as given, never 0.
std::uint64_t Mixed(std::uint64_t value, std::uint64_t mark) {
  const std::uint64_t mixed = (SplitMix64(value) & ~kOldFileLineageMark) | mark;
  return mixed != 0 ? mixed : 1;
}

}  // namespace

std::uint64_t NewConfigurationLineage() {
  std::random_device source;
  return Mixed((static_cast<std::uint64_t>(source()) << 32) ^ source(), 0);
}

std::uint64_t LineageOfUnmarkedFile(std::uint64_t lastChangeMs, bool hasLabels, std::u16string_view text) {
  if (lastChangeMs != 0) return Mixed(lastChangeMs, kOldFileLineageMark);
  if (!hasLabels) return 0;
  std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the characters
  for (const char16_t c : text) {
    hash = (hash ^ static_cast<std::uint64_t>(c)) * 0x100000001B3ull;
  }
  return Mixed(hash, kOldFileLineageMark);
}

}  // namespace orun
