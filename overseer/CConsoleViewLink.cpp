/*
 * Passes the live views' questions and messages straight to the console session and keeps no state
 * beyond a reference to it, so the session must outlive the link.
 */
#include "overseer/CConsoleViewLink.h"

#include <utility>

#include "overseer/CConsoleSession.h"

namespace orun {

// Read from the session at each call, so a logout shows at the next question.
bool CConsoleViewLink::IsLoggedIn() const { return m_session.GetState() == ConsoleSessionState::LoggedIn; }

std::uint8_t CConsoleViewLink::FailoverState() const { return m_session.GetStatus().failoverState; }

bool CConsoleViewLink::Ask(CReplyRouter::Owner owner, MessageId request, std::uint16_t parameter,
                           const void* payload, std::uint32_t length, MessageId reply, int key,
                           CReplyRouter::Completion done) {
  // The completion was taken by value, so it is moved on rather than copied.
  return m_session.Request(owner, request, parameter, payload, length, reply, key, std::move(done));
}

bool CConsoleViewLink::Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  return m_session.Send(id, parameter, payload, length);
}

void CConsoleViewLink::Cancel(CReplyRouter::Owner owner) { m_session.CancelRequests(owner); }

}  // namespace orun
