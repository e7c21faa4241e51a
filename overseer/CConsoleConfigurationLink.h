/*
 * Passes the client configuration windows' questions, messages and requests on to the one console
 * session it refers to, and keeps no state of its own. A request names an owner, the same value
 * CancelRequests later takes, and its completion is moved on to the session.
 */
#pragma once
// The console session as the client configuration windows see it.
//
// Threads: the user-interface thread only (the session's).
#include "overseer/CConsoleSession.h"
#include "overseer/IClientConfigurationLink.h"

namespace orun {

class CConsoleConfigurationLink final : public IClientConfigurationLink {
 public:
  // session outlives this object.
  explicit CConsoleConfigurationLink(CConsoleSession& session) : m_session(session) {}

  bool IsLoggedIn() const override {
    // Both must hold: a session still in the LoggedIn state whose link is no longer connected
    // counts as not logged in.
    return m_session.GetState() == ConsoleSessionState::LoggedIn && m_session.IsLinkConnected();
  }
  bool HasFullPrivileges() const override { return m_session.HasFullPrivileges(); }
  TrunkingKind GetTrunkingKind() const override { return m_session.GetTrunkingKind(); }
  bool HasTelephoneInterface() const override { return m_session.HasTelephoneInterface(); }
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    return m_session.Send(id, parameter, payload, length);
  }
  bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter, MessageId replyId, int key,
               CReplyRouter::Completion done) override {
    // Requests through this interface carry no payload, hence the null pointer and length 0.
    return m_session.Request(owner, id, parameter, nullptr, 0, replyId, key, std::move(done));
  }
  void CancelRequests(CReplyRouter::Owner owner) override { m_session.CancelRequests(owner); }

 private:
  CConsoleSession& m_session;
};

}  // namespace orun
