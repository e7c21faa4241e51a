#pragma once
// The dial state of every SIP line the Master Controller drives: seize,
// digits, pauses and release from its dial-drop messages, the 15 s
// dial-activity timer after a seize, and the ready timer that hands the
// accumulated number to the line (7 s after the last digit, or at once when
// the dial plan says the number is complete).
//
// Threads: everything but SetSIPPortStatus runs on the reliable-UDP task
// thread; SetSIPPortStatus touches only the status table and the sessions.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/base/CTimeout.h"
#include "server/links/CTelephoneLineStatus.h"
#include "server/links/ITelephoneLines.h"

namespace orun {

// A line's call state from the SIP client (0 idle, 1 ringing, 2 in a call);
// at 0 the four-wire client stops talking to the line.
void SetSIPPortStatus(ITelephoneLines& lines, CTelephoneLineStatus& status, int line, std::uint8_t value);

class CTelephoneLineDialer {
 public:
  static constexpr std::uint32_t kDialActivityMs = 15000;
  static constexpr std::uint32_t kReadyMs = 7000;
  static constexpr std::size_t kDialMax = 25;

  CTelephoneLineDialer(ITelephoneLines& lines, CTelephoneLineStatus& status) : m_lines(lines), m_status(status) {}

  // The line of a dial-drop message: a client index 0-999 or a label id of
  // 10000 or more, either a SIP line; -1 otherwise.
  int ResolveLine(std::uint16_t wireLine) const;
  void ProcessDialDrop(std::uint16_t wireLine, const std::uint8_t* codes, std::size_t count);
  // The per-line timers, each task pass while the link is in normal operation.
  void ProcessTimers();
  // Appends to the line's number (at most 25 characters) and (re)starts the ready timer.
  void AccumulateDialSequence(int line, std::string_view text);
  std::string_view DialBuffer(int line) const { return {m_dial[line].buffer, m_dial[line].count}; }

 private:
  struct Line {
    CTimeout ready;
    CTimeout activity;
    char buffer[kDialMax + 1] = {};
    std::size_t count = 0;
  };

  void Release(int line, int fourWire);
  void StopDialTone(int line, int fourWire);
  void Clear(Line& state) {
    state.count = 0;
    state.buffer[0] = '\0';
  }
  bool IsComplete(int line, bool pound) const;

  ITelephoneLines& m_lines;
  CTelephoneLineStatus& m_status;
  Line m_dial[kTifLines];
};

}  // namespace orun
