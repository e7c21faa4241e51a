#pragma once
// Per-client audio level meters: the mixer stores the average and peak
// magnitude of every armed client's 5 ms block; the tally link reads them
// as dB over a span of its choosing. A meter is armed by its first read and
// disarms itself when the reader stops reading (the 200-entry ring, one
// second of blocks, runs full).
//
// Threads: the mixer writes (UpdateClientLevelMeter), the tally link reads
// (ReadClientAudioLevels), without a lock. Entries, indices and the armed
// flag are atomics: a reader sees each entry old or new, never torn.
#include <array>
#include <atomic>
#include <cstdint>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class CClientLevelMeters {
 public:
  static constexpr std::uint16_t kEntries = 200;
  static constexpr std::uint32_t kBlockMs = 5;

  CClientLevelMeters() = default;
  CClientLevelMeters(const CClientLevelMeters&) = delete;
  CClientLevelMeters& operator=(const CClientLevelMeters&) = delete;

  bool IsArmed(int client) const;
  // Mixer: one block of n samples of the client's audio.
  void UpdateClientLevelMeter(int client, int n, const std::int16_t* samples);
  // Tally link: the levels of the last ms milliseconds not yet read, in dB
  // of full scale (-100 for silence). The first call only arms the meter;
  // false until ms / 5 blocks were metered since the previous read.
  bool ReadClientAudioLevels(int client, std::uint32_t ms, double& averageDb, double& peakDb);

 private:
  struct Meter {
    std::atomic<std::uint8_t> armed{0};
    std::atomic<std::uint16_t> write{0};
    std::atomic<std::uint16_t> read{0};
    std::array<std::atomic<std::uint32_t>, kEntries> entries{};  // average in the low half, peak in the high
  };
  std::array<Meter, kMaxClients> m_meters;
};

// The process's meters.
CClientLevelMeters& ClientLevelMeters();

}  // namespace orun
