#pragma once
// Received RFC 4733 telephone events made into key presses: an event counts
// once, on its first end packet (a sender repeats the end packet, and those
// repeats are not new presses). Events above the DTMF range are reported for
// tracing but never count.
//
// Threads: used only on its call's thread.
#include <cstdint>

#include "common/net/TelephoneEvent.h"

namespace orun {

class CTelephoneEventReceiver {
 public:
  enum class Outcome : std::uint8_t {
    Dropped,   // shorter than an event: nothing was read
    Progress,  // an event still sounding, or a repeated end
    Other,     // an event above 16 (not DTMF)
    Complete,  // a DTMF event (0-16) ended: one key press
  };

  // event receives the payload's fields for every outcome but Dropped.
  Outcome OnPayload(const std::uint8_t* payload, int length, TelephoneEvent* event);
  void Reset() { m_previousEnd = false; }

 private:
  bool m_previousEnd = false;
};

}  // namespace orun
