/*
 * Forwards each window call to the console session it holds by reference; it keeps no state of its
 * own and must not outlive that session.
 */
#pragma once
// IConsoleRequests on the console's one session.
//
// Threads: the user-interface thread only.
#include "overseer/CConsoleSession.h"
#include "overseer/IConsoleRequests.h"

namespace orun {

class CConsoleRequests final : public IConsoleRequests {
 public:
  explicit CConsoleRequests(CConsoleSession& session) : m_session(session) {}
  // Looks at the state alone, so a dropped link shows here only once the session's state has
  // changed.
  bool IsLoggedIn() const override { return m_session.GetState() == ConsoleSessionState::LoggedIn; }
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    return m_session.Send(id, parameter, payload, length);
  }
  bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter, MessageId replyId,
               CReplyRouter::Completion done) override {
    // The null payload has length 0; the caller's completion is moved on.
    return m_session.Request(owner, id, parameter, nullptr, 0, replyId, CReplyRouter::kNoKey, std::move(done));
  }
  void CancelRequests(CReplyRouter::Owner owner) override { m_session.CancelRequests(owner); }

 private:
  CConsoleSession& m_session;
};

}  // namespace orun
