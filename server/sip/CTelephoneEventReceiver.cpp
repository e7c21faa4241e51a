/*
 * Turns a run of telephone event packets into single key presses by comparing each packet's end
 * flag with the previous packet's.
 */
#include "server/sip/CTelephoneEventReceiver.h"

namespace orun {

CTelephoneEventReceiver::Outcome CTelephoneEventReceiver::OnPayload(const std::uint8_t* payload, int length,
                                                                    TelephoneEvent* event) {
  if (!ReadTelephoneEvent(payload, length, event)) return Outcome::Dropped;
  // End flags 0, 1, 1 on a DTMF event give Progress, Complete, Progress.
  const bool firstEnd = event->end && !m_previousEnd;
  m_previousEnd = event->end;
  if (event->event > kHighestDtmfEvent) return Outcome::Other;
  return firstEnd ? Outcome::Complete : Outcome::Progress;
}

}  // namespace orun
