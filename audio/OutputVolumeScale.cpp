/*
 * Converts between the graph's volume scale and decibels, each function undoing the other within
 * the range and rounding.
 */
#include "audio/OutputVolumeScale.h"

#include <algorithm>
#include <cmath>

namespace orun {

std::optional<double> VolumeToLevelDb(int volume, int first, int second, VolumeRangeDb range) {
  if (first == second) return std::nullopt;
  const double span = range.maximumDb - range.minimumDb;
  // On scale (5000, 0) with -96 to 0 dB, volume -2500 gives 0 - (-2500 * 96 / -5000) = -48 dB.
  const double level = range.maximumDb - static_cast<double>(volume) * span / static_cast<double>(second - first);
  return std::clamp(level, range.minimumDb, range.maximumDb);
}

int LevelDbToVolume(double levelDb, int first, int second, VolumeRangeDb range) {
  const double span = range.maximumDb - range.minimumDb;
  // Either case would divide by zero or turn the scale round.
  if (first == second || span <= 0) return 0;
  // A muted device reads as minus infinity.
  const double level = std::isnan(levelDb) ? range.minimumDb : std::clamp(levelDb, range.minimumDb, range.maximumDb);
  return static_cast<int>(std::lround((range.maximumDb - level) * static_cast<double>(second - first) / span));
}

}  // namespace orun
