#pragma once
// The receive filter's output volume: the graph's scale (first, second) maps
// linearly onto the endpoint's range in decibels, second at the top of the
// range. With the scale (5000, 0), 0 is full level and -5000 the bottom.
#include <optional>

namespace orun {

struct VolumeRangeDb {
  double minimumDb;
  double maximumDb;
};

// The range an endpoint's level is set in: 16-bit audio's dynamic range below
// full level (the sound server itself would go on to silence).
inline constexpr VolumeRangeDb kEndpointVolumeRangeDb{-96.0, 0.0};

// The level for volume; nothing when the scale is unset (first == second).
std::optional<double> VolumeToLevelDb(int volume, int first, int second, VolumeRangeDb range = kEndpointVolumeRangeDb);
// The volume on the same scale for a level (clamped to the range), so that a
// value read back restores the same level; 0 when the scale is unset.
int LevelDbToVolume(double levelDb, int first, int second, VolumeRangeDb range = kEndpointVolumeRangeDb);

}  // namespace orun
