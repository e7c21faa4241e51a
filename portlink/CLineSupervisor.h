#pragma once
// What a telephone device tells Crossbar about its line: on each change of
// the line's state (previous P, current C; 0 idle, 1 ringing, 2 off-hook,
// 3 connected, 4 on-hook)
//
//   ring edge  = P is 1 or C is 1          -> 1013 status 0 (C ringing) or 1,
//                                             unless the line answers by itself
//   call start = C is 2, or C is 3 after P not 2   -> 1013 status 2
//   call end   = P is 2 and C is not 3, or P is 3  -> 1013 status 3, then
//                1015 (a caller ID was sent) and 1009 to every client
//
// The caller's number goes out once per call (1014) when the line rings or
// a call starts, and is cleared (1015) when ringing stops, answered or not,
// and at the call's start: Crossbar shows it on the line's label while the
// line rings, and the line's name from the answer on. A call that starts
// between two checks (an automatic answer, or ringing answered within one
// check) gives the same two messages. The device sets its silence
// suppression from what Check returns.
//
// Threads: the device's 100 ms check only.
#include <cstdint>

namespace orun {

class CMessageFifo;
class ITelephoneLine;

class CLineSupervisor {
 public:
  struct Change {
    bool changed = false;
    bool connected = false;  // C is 3: silence suppression as configured
    bool ended = false;      // the call ended: silence suppression 0
  };

  // Takes the line's next change, if any, and queues its messages for the
  // device at clientIndex.
  Change Check(ITelephoneLine& line, CMessageFifo& queue, std::uint16_t clientIndex);
  // A new link: no caller ID is outstanding.
  void Reset() { m_callerIdSent = false; }

 private:
  bool m_callerIdSent = false;
};

}  // namespace orun
