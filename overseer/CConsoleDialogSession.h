/*
 * Gives the configuration dialogs their view of the console session by forwarding to it, with no
 * state of its own. Requests and party line updates name an owner, and CancelRequests takes that
 * same value. The session is held by reference, so it must outlive this object.
 */
#pragma once
// The console session as its configuration dialogs see it.
//
// Threads: the user-interface thread only.
#include "overseer/CConsoleSession.h"
#include "overseer/IConsoleDialogSession.h"

namespace orun {

class CConsoleDialogSession final : public IConsoleDialogSession {
 public:
  explicit CConsoleDialogSession(CConsoleSession& session) : m_session(session) {}

  // Looks at the session's state alone and does not ask whether the link is connected.
  bool IsLoggedIn() const override { return m_session.GetState() == ConsoleSessionState::LoggedIn; }
  TrunkingKind GetTrunkingKind() const override { return m_session.GetTrunkingKind(); }
  bool HasFullPrivileges() const override { return m_session.HasFullPrivileges(); }
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    return m_session.Send(id, parameter, payload, length);
  }
  bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter, const void* payload,
               std::uint32_t length, MessageId replyId, int key, CReplyRouter::Completion done) override {
    // The completion is moved, not copied, so the session receives the caller's callable itself;
    // payload and length go through unchanged.
    return m_session.Request(owner, id, parameter, payload, length, replyId, key, std::move(done));
  }
  bool SendPartyLineUpdate(CReplyRouter::Owner owner, std::uint16_t partyLineId, const void* payload,
                           std::uint32_t length) override {
    return m_session.SendPartyLineUpdate(owner, partyLineId, payload, length);
  }
  void CancelRequests(CReplyRouter::Owner owner) override { m_session.CancelRequests(owner); }

 private:
  CConsoleSession& m_session;
};

}  // namespace orun
