#pragma once
// The selectors' blinking: the panel window's 50 ms timer (10000) calls
// Tick, which moves every blinking key on by the time the clock says has
// passed since the last tick, so a late tick (a busy user-interface thread)
// does not stretch the phases. Blinks are started and stopped here in the
// panel's patterns.
//
//   call notification, selector status 0   250 ms on, 250 ms off
//   selector status 1                      150 ms on, 1850 ms off
//   selector status 2                      500 ms on, 500 ms off
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <optional>

#include "platform/Clock.h"

namespace orun {

class CPanelKeyView;

struct BlinkTiming {
  std::uint32_t onMs = 0;
  std::uint32_t offMs = 0;
  bool operator==(const BlinkTiming&) const = default;
};

inline constexpr BlinkTiming kCallNotificationBlink{250, 250};
// The blink of a selector status (33003) that is on; none for other statuses.
std::optional<BlinkTiming> SelectorStatusBlink(std::uint32_t status);

class CSelectorBlinker {
 public:
  static constexpr int kTickMs = 50;  // the panel window's timer 10000
  // A tick never moves a key on by more than this (a suspended machine's
  // jump of hours ends in one restarted phase all the same).
  static constexpr std::uint64_t kLongestStepMs = 60000;

  // Both outlive the blinker; the program passes ProcessClock().
  CSelectorBlinker(CPanelKeyView& view, const IClock& clock);

  // The panel window starts its 50 ms timer: time is counted from now.
  void Start();
  // The timer fired: the keys move on by the time since the last tick.
  void Tick();

  // Selector numbers from 0; a blink starts lit at the next tick.
  void Blink(int selector, BlinkTiming timing);
  void StopBlink(int selector);

 private:
  CPanelKeyView& m_view;
  const IClock& m_clock;
  std::uint64_t m_lastTickMs = 0;
};

}  // namespace orun
