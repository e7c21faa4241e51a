#pragma once
// Keeps an event that can repeat with every datagram to one trace line per
// interval: the first event is traced at once, the ones after it are only
// counted, and the first one after the interval is traced again with how
// many happened since the previous line (itself included). The caller keeps
// its own text and adds the count, so a flood of bad datagrams costs a
// counter increment each, not a formatted line under the log's lock.
//
// Threads: the owner's thread only (one object per client and event).
#include <cstdint>

namespace orun {

class CTraceThrottle {
 public:
  // The audio activity report's interval: a throttled line and the
  // process's counters move at the same pace.
  static constexpr std::uint32_t kIntervalMs = 10000;

  explicit CTraceThrottle(std::uint32_t intervalMs = kIntervalMs) : m_intervalMs(intervalMs) {}

  // Counts one event at nowMs (a 32-bit millisecond tick; its wrap is
  // harmless). True when its line is due; times is then the number of
  // events since the previous line, this one included.
  [[nodiscard]] bool Note(std::uint32_t nowMs, std::uint32_t& times);
  // Forgets the past: the next event is traced at once.
  void Reset();

 private:
  std::uint32_t m_intervalMs;
  std::uint32_t m_lastLineMs = 0;
  std::uint32_t m_untraced = 0;  // events since the previous line
  bool m_traced = false;
};

}  // namespace orun
