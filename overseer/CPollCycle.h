#pragma once
// The request cycle of a live view: ask (timer 10001, every 50 ms, sends
// the request with the payload u16 0), wait for the routed reply, rest until
// the next second (timer 10002) and ask again. The reply's handler says
// whether to ask again at once (a log with more to send) or rest. A request
// that ends without a reply rests too, so the view asks again a second later.
//
// Threads: the user-interface thread only. The owner cancels its requests
// (IConsoleViewLink::Cancel) before the cycle goes.
#include <cstdint>
#include <functional>

#include "overseer/IConsoleViewLink.h"

namespace orun {

class CPollCycle {
 public:
  enum class Phase { Ask = 0, Waiting = 1, Resting = 2 };
  static constexpr int kAskTimer = 10001, kAskTimerMs = 50;
  static constexpr int kRestTimer = 10002, kRestTimerMs = 1000;
  static constexpr int kLinkTimer = 10005, kLinkTimerMs = 100;

  // The reply; true asks again at once, false rests.
  using Handler = std::function<bool(const ConsoleMessage& reply)>;

  CPollCycle(IConsoleViewLink& link, CReplyRouter::Owner owner, MessageId request, MessageId reply, Handler handler)
      : m_link(link), m_owner(owner), m_request(request), m_reply(reply), m_handler(std::move(handler)) {}

  // False when the view must close (timer 10005 found the session logged out).
  bool OnTimer(int id);
  Phase GetPhase() const { return m_phase; }

 private:
  IConsoleViewLink& m_link;
  CReplyRouter::Owner m_owner;
  MessageId m_request;
  MessageId m_reply;
  Handler m_handler;
  Phase m_phase = Phase::Ask;
};

}  // namespace orun
