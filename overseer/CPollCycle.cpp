/*
 * Steps the phase on timer ticks and when the reply callback runs; a tick that does not suit the
 * current phase changes nothing.
 */
#include "overseer/CPollCycle.h"

namespace orun {

bool CPollCycle::OnTimer(int id) {
  switch (id) {
    case kAskTimer: {
      if (m_phase != Phase::Ask) return true;
      const std::uint16_t next = 0;
      if (m_link.Ask(m_owner, m_request, 0, &next, sizeof next, m_reply, CReplyRouter::kNoKey, [this](const ConsoleMessage* reply) {
            // The null test comes first, so the handler always gets a message.
            m_phase = reply != nullptr && m_handler(*reply) ? Phase::Ask : Phase::Resting;
          }))
        m_phase = Phase::Waiting;
      return true;
    }
    case kRestTimer:
      if (m_phase == Phase::Resting) m_phase = Phase::Ask;
      return true;
    case kLinkTimer: return m_link.IsLoggedIn();
    default: return true;
  }
}

}  // namespace orun
