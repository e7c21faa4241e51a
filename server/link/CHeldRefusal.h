#pragma once
// The answer to a refused login, held back for its throttle delay
// (CLoginThrottle) without holding the link's thread: a link loop serves
// many links, and a sleeping handler would stall every other link on it.
// The handler reports DueWithinMs as its timed work, so the link runs a pass
// when the delay has passed, and sends the answer from that pass (TakeDue).
// Login requests that arrive meanwhile wait here (Defer) and are served in
// order after it (ServeDeferred), as they were when the thread slept, each
// later refusal held in its turn. They are served from the pass after the
// one that sent the answer: an accepted login changes the outgoing queue,
// which drops what the old one still holds. A link is closed after a few refusals, so
// only that many are kept, each at most a login request's size.
//
// Threads: the link's connection thread only.
#include <cstdint>
#include <deque>
#include <vector>

#include "common/base/CTimeout.h"

namespace orun {

class CLoginThrottle;

class CHeldRefusal {
 public:
  // Notes the refusal from address in throttle and holds its answer for the
  // delay the throttle gives.
  void Hold(CLoginThrottle& throttle, std::uint32_t address);
  bool IsHeld() const { return m_held; }
  // True once, in the first pass after the delay: the answer goes now.
  bool TakeDue();
  // Milliseconds until the held answer is due, 0 while deferred requests
  // wait for nothing; -1 when neither.
  int DueWithinMs() const;
  // A login request that came while the answer is held; false when it was
  // not kept (too many or too long), to be dropped.
  bool Defer(const std::uint8_t* payload, int length);
  // Hands the deferred requests, oldest first, to serve(payload, length)
  // until an answer is held again or none is left; each copy is wiped after.
  template <class Serve>
  void ServeDeferred(Serve&& serve) {
    std::vector<std::uint8_t> request;
    while (TakeDeferred(request)) {
      serve(request.data(), static_cast<int>(request.size()));
      Wipe(request);
    }
  }
  // A new connection starts with nothing held; deferred passwords are wiped.
  void Forget();

  static constexpr std::size_t kMostDeferred = 5;
  static constexpr int kMostDeferredBytes = 256;

 private:
  bool TakeDeferred(std::vector<std::uint8_t>& payload);
  static void Wipe(std::vector<std::uint8_t>& request);

  CTimeout m_delay;
  bool m_held = false;
  std::deque<std::vector<std::uint8_t>> m_deferred;
};

}  // namespace orun
