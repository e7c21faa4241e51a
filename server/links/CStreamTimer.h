#pragma once
// The stream timer of a pull: the first check 12 s after PLAY, then every
// 10 s; a check that finds no reader sets the no-viewers flag, and the next
// one in a row without readers ends the pull.
#include <cstdint>

namespace orun {

class CStreamTimer {
 public:
  static constexpr std::uint64_t kFirstCheckMs = 12000;  // the play duration (10 s) + 2 s
  static constexpr std::uint64_t kCheckIntervalMs = 10000;
  enum class Step { Again, Stop };

  void Start(std::uint64_t nowMs);
  std::uint64_t DueMs() const { return m_dueMs; }
  // One check at nowMs: Again (next check due kCheckIntervalMs later) or Stop.
  Step Check(std::uint64_t nowMs, bool hasReaders);

 private:
  std::uint64_t m_dueMs = 0;
  bool m_noViewers = false;
};

}  // namespace orun
