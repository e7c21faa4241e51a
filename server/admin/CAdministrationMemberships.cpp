/*
 * Works out a console's party-line edits as the difference between two lists and leaves the store
 * changes to CPartyLineMembershipSteps. Request refills the base list and queues it as the reply;
 * Update reads the wanted list, removes, adds and then keeps the wanted list as the new base. A
 * member that someone else changed since the base was taken stays as it is, unless the console's
 * own two lists differ on it.
 */
#include "server/admin/CAdministrationMemberships.h"

#include <algorithm>

#include "common/log/Trace.h"
#include "server/link/CPartyLineMembershipSteps.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceOverseerHandler);

bool Holds(const std::vector<PartyLineMember>& list, const PartyLineMember& member) {
  return std::find(list.begin(), list.end(), member) != list.end();
}

}  // namespace

void CAdministrationMemberships::Request(const char* session, std::uint16_t partyLine) {
  const auto id = static_cast<std::int16_t>(partyLine);
  TraceInfo(kTrace, "[%s]: Processing ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST for '%s'", session,
            m_config.GetLabelText(id, 0, true).c_str());
  m_partyLine = partyLine;
  m_base = CPartyLineMembershipSteps(m_config, kTrace, session).Members(id);
  (void)m_out.Owned(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 0,
                    CPartyLineMembershipSteps::Response(partyLine, m_base));
}

void CAdministrationMemberships::Update(const char* session, std::uint16_t partyLine, const std::uint8_t* payload,
                                        std::size_t bytes) {
  const auto id = static_cast<std::int16_t>(partyLine);
  TraceInfo(kTrace, "[%s]: Processing ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE for '%s'", session,
            m_config.GetLabelText(id, 0, true).c_str());
  CPartyLineMembershipSteps steps(m_config, kTrace, session);
  std::vector<PartyLineMember> wanted;
  // Parsing comes before the base is touched, so a refused update leaves base and party line as
  // they were.
  if (!steps.IsLocalPartyLine(id) || !steps.ReadUpdate(payload, bytes, wanted)) return;
  if (m_partyLine != partyLine) {
    m_partyLine = partyLine;
    m_base = steps.Members(id);
  }
  // With base {A, B} and wanted {B, C}, A is removed, C is added and B is not touched.
  for (const PartyLineMember& member : m_base)
    if (!Holds(wanted, member)) steps.Remove(id, member);
  for (const PartyLineMember& member : wanted)
    if (!Holds(m_base, member)) steps.Add(id, member);
  m_base = std::move(wanted);
}

}  // namespace orun
