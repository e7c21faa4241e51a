#pragma once
// The console's reply routing: a window's request carries a completion, and
// the server's reply reaches only that request. A reply is matched by its id
// and its key: the parameter of 2001, 2004, 2006, 6027, 6049 and 6052, the
// party-line id at the head of 6024; kinds without a key (logs, statistics,
// registrations, the debug filter, file lists) have one request outstanding
// at a time. Requests for the same id and key are answered oldest first.
// A request unanswered for 5,000 ms completes as "no reply"; a window that
// closes cancels its own requests; a reply nobody waits for is dropped.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <functional>
#include <list>

#include "overseer/CConsoleInbox.h"

namespace orun {

class CReplyRouter {
 public:
  static constexpr std::uint32_t kReplyTimeoutMs = 5000;
  static constexpr int kNoKey = -1;
  // Whose request it is: the window's address, so it can cancel its own.
  using Owner = const void*;
  // The reply, or nullptr when none came in time.
  using Completion = std::function<void(const ConsoleMessage* reply)>;

  // True for the ids that answer a window's request.
  static bool IsReply(std::uint16_t id);
  static bool HasKey(std::uint16_t id);
  // The key a reply carries (kNoKey for kinds without one, or a 6024 too
  // short to carry its party line).
  static int KeyOf(const ConsoleMessage& reply);

  // Registers a request waiting for replyId with key (kNoKey for kinds
  // without one). False, nothing registered, when replyId is no reply, or a
  // kind without a key already has a request outstanding.
  [[nodiscard]] bool Expect(Owner owner, std::uint16_t replyId, int key, Completion done, std::uint64_t nowMs);
  // A received reply: the oldest matching request completes with it. False
  // (traced) when no request waits for it.
  bool Route(const ConsoleMessage& reply) { return Route(reply, true); }
  // The same for a record that also comes unasked: no trace when unclaimed.
  bool RouteIfAsked(const ConsoleMessage& reply) { return Route(reply, false); }
  // Requests past their time complete as "no reply".
  void Expire(std::uint64_t nowMs);
  // Milliseconds until the next request's time runs out; -1 with none.
  std::int64_t MsUntilNextExpiry(std::uint64_t nowMs) const;
  // The owner's requests end without completing.
  void Cancel(Owner owner);
  // The request registered last ends without completing (its send failed).
  void CancelLast() {
    if (!m_pending.empty()) m_pending.pop_back();
  }
  // The link ended: every request completes as "no reply".
  void FailAll();
  std::size_t PendingCount() const { return m_pending.size(); }

 private:
  struct Pending {
    Owner owner = nullptr;
    std::uint16_t replyId = 0;
    int key = kNoKey;
    Completion done;
    std::uint64_t deadlineMs = 0;
  };

  bool Route(const ConsoleMessage& reply, bool traceUnclaimed);

  std::list<Pending> m_pending;  // oldest first
};

}  // namespace orun
