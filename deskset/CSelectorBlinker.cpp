/*
 * Turns clock readings into blink steps for the key view, with m_lastTickMs, set by the
 * constructor, Start and each Tick, as the point the next step is counted from.
 */
#include "deskset/CSelectorBlinker.h"

#include <algorithm>

#include "deskset/CPanelKeyView.h"

namespace orun {

std::optional<BlinkTiming> SelectorStatusBlink(std::uint32_t status) {
  switch (status) {
    case 0: return kCallNotificationBlink;
    case 1: return BlinkTiming{150, 1850};
    case 2: return BlinkTiming{500, 500};
    default: return std::nullopt;
  }
}

CSelectorBlinker::CSelectorBlinker(CPanelKeyView& view, const IClock& clock)
    : m_view(view), m_clock(clock), m_lastTickMs(clock.NowMs()) {}

void CSelectorBlinker::Start() { m_lastTickMs = m_clock.NowMs(); }

void CSelectorBlinker::Blink(int selector, BlinkTiming timing) {
  if (selector < 0 || selector >= CPanelKeyView::kSelectors) return;
  m_view.StartBlink(CPanelKeyView::kFunctionKeys + selector, timing.onMs, timing.offMs);
}

void CSelectorBlinker::StopBlink(int selector) { Blink(selector, {}); }

void CSelectorBlinker::Tick() {
  const std::uint64_t now = m_clock.NowMs();
  // The cap also keeps the step within the 32 bits that BlinkTick is given: 60000 fits, a raw
  // 64-bit difference might not.
  const std::uint64_t elapsed = std::min(now - m_lastTickMs, kLongestStepMs);
  m_lastTickMs = now;
  m_view.BlinkTick(static_cast<std::uint32_t>(elapsed));
}

}  // namespace orun
