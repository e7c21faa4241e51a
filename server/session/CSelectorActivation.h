#pragma once
// Selector activation of clients that are not panels: a device or SIP client
// has no keys to press, so its configured selectors are switched on and off
// by an event (SELECTOR_ACTIVATION):
//
//   0 this client connects       talks and listens on once
//   1 another client disconnects on while the named client is offline, off while online
//   2 voice activity             talks on with voice, off 500 ms after it ends;
//                                listens on once
//   3 logic input                talks and listens follow "input 1 or input 2"
//
// This class holds the two activated flags and the off-delay timer and
// decides; the session switches the selectors through the target.
//
// Threads: the thread serving the client (its handler's idle pass, SIP code).
// The off-delay timer reads the process clock, which tests replace.
#include <cstdint>

#include "common/base/CTimeout.h"

namespace orun {

// Selector kinds as flags: 1 talks, 2 listens, 3 both.
constexpr int kSelectTalks = 1;
constexpr int kSelectListens = 2;
constexpr int kSelectBoth = 3;

class ISelectorActivationTarget {
 public:
  virtual ~ISelectorActivationTarget() = default;
  virtual void ActivateSelectors(int flags) = 0;
  virtual void DeactivateSelectors(int flags) = 0;
};

struct SelectorActivationInputs {
  std::uint8_t event = 0;           // SelectorActivationEvent
  bool namedClientOnline = false;   // event 1: the client the event names
  bool voiceActive = false;         // event 2: this client's voice-activity bit
  bool logicInput = false;          // event 3: logic input 1 or 2
};

class CSelectorActivation {
 public:
  static constexpr std::uint32_t kVoiceOffDelayMs = 500;

  void Update(const SelectorActivationInputs& inputs, ISelectorActivationTarget& target);
  // Switches each activated kind off and on again, so changed assignments take effect.
  void Reapply(ISelectorActivationTarget& target);
  // Both flags clear, timer stopped (a session prepared for a connection).
  void Reset();

  bool IsTalkActivated() const { return m_talk; }
  bool IsListenActivated() const { return m_listen; }
  bool IsOffDelayRunning() const { return m_offDelay.IsActive(); }

 private:
  void UpdateVoiceActivity(bool voiceActive, ISelectorActivationTarget& target);
  void Follow(bool condition, ISelectorActivationTarget& target);

  bool m_talk = false;
  bool m_listen = false;
  CTimeout m_offDelay;
};

}  // namespace orun
