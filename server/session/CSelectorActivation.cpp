/*
 * Turns repeated readings of a condition into single switching calls. Update picks the rule for
 * the event, and each rule compares the reading with the two flags and calls the target only when
 * a flag flips. The off-delay has no callback: its end is noticed only by a further Update, so
 * calls must go on during silence.
 */
#include "server/session/CSelectorActivation.h"

#include "common/records/ClientRecords.h"

namespace orun {

void CSelectorActivation::Update(const SelectorActivationInputs& inputs, ISelectorActivationTarget& target) {
  switch (inputs.event) {
    case kOnThisClientConnect:
      // Repeated calls for the same connection find a flag set and leave the selectors alone.
      if (!m_talk && !m_listen) {
        m_talk = m_listen = true;
        target.ActivateSelectors(kSelectBoth);
      }
      break;
    case kOnOtherClientDisconnect:
      Follow(!inputs.namedClientOnline, target);
      break;
    case kOnVoiceActivityDetection:
      UpdateVoiceActivity(inputs.voiceActive, target);
      if (!m_listen) {
        m_listen = true;
        target.ActivateSelectors(kSelectListens);
      }
      break;
    case kOnLogicInputActivation:
      Follow(inputs.logicInput, target);
      break;
    default:
      break;  // DTMF and unknown events are not evaluated
  }
}

void CSelectorActivation::Follow(bool condition, ISelectorActivationTarget& target) {
  const bool activated = m_talk || m_listen;
  if (condition && !activated) {
    m_talk = m_listen = true;
    target.ActivateSelectors(kSelectBoth);
  } else if (!condition && activated) {
    m_talk = m_listen = false;
    target.DeactivateSelectors(kSelectBoth);
  }
}

// Each silence gets its whole off-delay: voice that returns while the talks
// are on stops the timer, so a later silence starts it again.
void CSelectorActivation::UpdateVoiceActivity(bool voiceActive, ISelectorActivationTarget& target) {
  if (voiceActive) {
    if (!m_talk) {
      m_talk = true;
      target.ActivateSelectors(kSelectTalks);
    }
    m_offDelay.Stop();
    return;
  }
  if (!m_talk) return;
  // The first silent call only starts the delay and leaves the talks on. Silent calls at 0, 200
  // and 600 ms start it, wait, and switch the talks off.
  if (!m_offDelay.IsActive()) {
    m_offDelay.Start(kVoiceOffDelayMs);
    return;
  }
  if (m_offDelay.IsExpired()) {
    m_offDelay.Stop();
    m_talk = false;
    target.DeactivateSelectors(kSelectTalks);
  }
}

// The flags and the timer are not touched, so a running off-delay carries on across the switching.
void CSelectorActivation::Reapply(ISelectorActivationTarget& target) {
  if (m_talk) {
    target.DeactivateSelectors(kSelectTalks);
    target.ActivateSelectors(kSelectTalks);
  }
  if (m_listen) {
    target.DeactivateSelectors(kSelectListens);
    target.ActivateSelectors(kSelectListens);
  }
}

// Clears the bookkeeping only: the target is not called, so selectors switched on earlier are not
// switched off here.
void CSelectorActivation::Reset() {
  m_talk = m_listen = false;
  m_offDelay.Stop();
}

}  // namespace orun
