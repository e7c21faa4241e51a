#pragma once
// The code a caller keys in before an automatically answered call is let
// through: 15 s for the first key, 5 s more after each key that does not yet
// complete the code; an exact match ends the wait. Time comes in from the caller.
//
// Threads: used only on its call's thread.
#include <cstdint>
#include <string_view>

namespace orun {

class CAccessCode {
 public:
  static constexpr int kMaxKeys = 12;
  static constexpr std::uint64_t kFirstKeyMs = 15000;
  static constexpr std::uint64_t kNextKeyMs = 5000;

  // Empties the keys and waits kFirstKeyMs from now.
  void Start(std::uint64_t nowMs);
  void Stop() { m_awaited = false; }
  bool IsAwaited() const { return m_awaited; }
  // True once the wait has run out without a match.
  bool HasExpired(std::uint64_t nowMs) const { return m_awaited && nowMs >= m_deadlineMs; }
  std::uint64_t DeadlineMs() const { return m_deadlineMs; }

  // A DTMF event (0-9, 10 "*", 11 "#", 12-15 "A"-"D"; 16, a flash, is no
  // key) while the code is awaited. True when the keys now equal code: the
  // wait ends. Otherwise the wait restarts at kNextKeyMs; keys beyond
  // kMaxKeys are not kept, so such a code can no longer match.
  bool AddKey(std::uint8_t event, std::string_view code, std::uint64_t nowMs);
  std::string_view Keys() const { return {m_keys, static_cast<std::size_t>(m_length)}; }

 private:
  char m_keys[kMaxKeys] = {};
  int m_length = 0;
  bool m_overflow = false;
  bool m_awaited = false;
  std::uint64_t m_deadlineMs = 0;
};

}  // namespace orun
