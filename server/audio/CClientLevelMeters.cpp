/*
 * Each client has a ring of packed average and peak magnitudes, filled one block at a time and
 * drained a span at a time. Both indices name the last entry used, so equal indices mean empty and
 * at most 199 entries can wait unread. Reading is what starts metering, and a ring left to fill
 * ends it.
 */
#include "server/audio/CClientLevelMeters.h"

#include <cmath>
#include <cstdlib>

namespace orun {
namespace {

// Zero has no finite logarithm, so silence gets -100. 16384 gives about -6 dB and 32768 gives 0.
double ToDb(double magnitude) { return magnitude > 0 ? 20.0 * std::log10(magnitude / 32768.0) : -100.0; }

}  // namespace

bool CClientLevelMeters::IsArmed(int client) const {
  return IsClientIndex(client) && m_meters[static_cast<std::size_t>(client)].armed.load(std::memory_order_acquire) != 0;
}

void CClientLevelMeters::UpdateClientLevelMeter(int client, int n, const std::int16_t* samples) {
  if (!IsClientIndex(client) || n <= 0) return;
  Meter& m = m_meters[static_cast<std::size_t>(client)];
  std::uint32_t sum = 0;
  std::uint32_t peak = 0;
  for (int i = 0; i < n; ++i) {
    // Widened to int first, so -32768 becomes 32768. The 32-bit sum then holds for up to 131071
    // samples.
    const auto magnitude = static_cast<std::uint32_t>(std::abs(static_cast<int>(samples[i])));
    sum += magnitude;
    if (magnitude > peak) peak = magnitude;
  }
  const std::uint32_t average = sum / static_cast<std::uint32_t>(n);
  // |-32768| does not fit 16 bits; full scale is full scale.
  const std::uint32_t entry = (average > 0xFFFF ? 0xFFFF : average) | (peak > 0xFFFF ? 0xFFFFu : peak) << 16;
  const std::uint16_t write = m.write.load(std::memory_order_relaxed);
  const auto next = static_cast<std::uint16_t>((write + 1) % kEntries);
  if (next == m.read.load(std::memory_order_acquire)) {
    // Nobody has read for a second: metering stops until the next read.
    if (m.armed.load(std::memory_order_relaxed)) {
      m.armed.store(0, std::memory_order_relaxed);
      m.read.store(0, std::memory_order_relaxed);
      m.write.store(0, std::memory_order_release);
    }
    return;
  }
  m.entries[next].store(entry, std::memory_order_relaxed);
  m.write.store(next, std::memory_order_release);  // publishes the entry
}

bool CClientLevelMeters::ReadClientAudioLevels(int client, std::uint32_t ms, double& averageDb, double& peakDb) {
  if (!IsClientIndex(client)) return false;
  Meter& m = m_meters[static_cast<std::size_t>(client)];
  if (!m.armed.load(std::memory_order_acquire)) {
    // Arming discards older entries by moving read up to write. The flag is released last, so a
    // thread that sees it set also sees the emptied ring.
    m.read.store(m.write.load(std::memory_order_acquire), std::memory_order_relaxed);
    m.armed.store(1, std::memory_order_release);
    return false;
  }
  const std::uint32_t n = ms / kBlockMs;
  std::uint16_t read = m.read.load(std::memory_order_relaxed);
  const std::uint16_t write = m.write.load(std::memory_order_acquire);
  // With write at 3 and read at 198 this gives (3 + 200 - 198) % 200 = 5. The result never exceeds
  // 199, so a span of 1000 ms or more returns false.
  const std::uint32_t written = (write + kEntries - read) % kEntries;
  if (n == 0 || written < n) return false;
  std::uint64_t averageSum = 0;
  std::uint32_t peak = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Takes the oldest unread blocks first; newer ones stay for the next call.
    read = static_cast<std::uint16_t>((read + 1) % kEntries);
    const std::uint32_t entry = m.entries[read].load(std::memory_order_relaxed);
    averageSum += entry & 0xFFFF;
    if ((entry >> 16) > peak) peak = entry >> 16;
  }
  m.read.store(read, std::memory_order_release);
  averageDb = ToDb(static_cast<double>(averageSum) / n);
  peakDb = ToDb(peak);
  return true;
}

CClientLevelMeters& ClientLevelMeters() {
  static CClientLevelMeters meters;
  return meters;
}

}  // namespace orun
