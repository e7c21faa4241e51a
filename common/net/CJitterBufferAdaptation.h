#pragma once
// Adapts a client's jitter-buffer target to the arrival jitter it sees: grows
// at once when 4 % of a 100-packet window came later than the target allows,
// shrinks to the largest lateness seen after six quiet windows in a row.
// Crossbar keeps the largest lateness over quiet windows (the shrink goes to
// the largest of all six); a client looks at each window alone.
//
// Threads: one receive thread per object.
#include <cstdint>

namespace orun {

enum class LatenessMemory { KeepOverQuietWindows, ClearEveryWindow };

class CJitterBufferAdaptation {
 public:
  explicit CJitterBufferAdaptation(LatenessMemory memory = LatenessMemory::KeepOverQuietWindows)
      : m_memory(memory) {}

  static constexpr std::uint16_t kWindowPackets = 100;
  static constexpr std::uint16_t kOverPacketsToGrow = 4;   // 4 % of the window
  static constexpr std::uint16_t kQuietWindowsToShrink = 6;

  // deviationMs: arrival time minus the expected interval; frameMs: the
  // codec's frame duration; jitterMs: the target, changed in place. True
  // when the target changed. label names the client in the traces.
  bool Adjust(int deviationMs, int frameMs, int& jitterMs, const char* label);
  void Reset() { *this = CJitterBufferAdaptation(m_memory); }

 private:
  LatenessMemory m_memory;
  std::uint16_t m_largestRounded = 0;  // largest rounded deviation since its last reset
  std::uint16_t m_overPackets = 0;
  std::uint16_t m_windowPackets = 0;
  std::uint16_t m_quietWindows = 0;
};

}  // namespace orun
