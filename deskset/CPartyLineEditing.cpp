/*
 * Runs one party-line edit at a time on the panel's selector keys, from the operator's choice to
 * the queued update. Choose starts an edit and queues the request; OnMembership later fills
 * m_selectors and m_membership and sets m_received, which Toggle, ColourMembers and SendUpdate
 * check before they use those two. Entry s of the marks and of m_selectors belongs to selector s.
 * End clears the state, and both Choose and SendUpdate go through it, so the looks of an earlier
 * edit are taken off before the next begins.
 */
#include "deskset/CPartyLineEditing.h"

#include "client/CClientConfigurationData.h"
#include "common/log/Trace.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/IEditModeSession.h"
#include "deskset/ISelectorSession.h"
#include "deskset/SelectorLabel.h"

namespace orun {
namespace {

KeyColours LabelColours(const CClientConfigurationData& tables, int labelId) {
  const SelectorLabel label = ReadSelectorLabel(tables, labelId, 0);
  return {label.textColour, label.backgroundColour};
}

}  // namespace

CPartyLineEditing::CPartyLineEditing(CPanelKeyView& keys, const CClientConfigurationData& tables,
                                     ISelectorSession& session, IEditModeSession& editSession)
    : m_keys(keys), m_tables(tables), m_session(session), m_editSession(editSession) {}

int CPartyLineEditing::PartyLineOf(int selector) const {
  const int labelId = m_tables.GetSelectorLabelId(0, selector);
  const SelectorLabel label = ReadSelectorLabel(m_tables, labelId, 0);
  const bool partyLine =
      label.found && label.identity.category == kSystemLocal && label.identity.kind == kKindPartyLine;
  return partyLine ? labelId : -1;
}

void CPartyLineEditing::Choose(int selector, int partyLineId) {
  // End comes first because it needs the old m_chosenSelector and the old marks to restore the
  // keys; it also clears m_received, so an update has to wait for the new answer.
  End();
  m_chosenId = partyLineId;
  m_chosenSelector = selector;
  m_blinkMs = 0;
  m_partyLineColours = LabelColours(m_tables, partyLineId);
  m_keys.Key(CPanelKeyView::kFunctionKeys + selector).SetReversed(true);
  (void)m_session.QueueRequest(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST,
                               static_cast<std::uint16_t>(partyLineId), nullptr, 0);
}

void CPartyLineEditing::OnMembership() {
  if (m_chosenId < 0) return;
  const std::vector<std::uint8_t> answer = m_editSession.GetPartyLineBuffer();
  std::vector<PartyLineSelector> selectors = ReadPartyLineSelectors(m_tables);
  PartyLineMembership read;
  const PayloadCheck check = ReadPartyLineMembership(answer.data(), answer.size(), selectors, read);
  if (check != PayloadCheck::Ok) {
    TracePrint("Party-line membership answer of %zu bytes not read", answer.size());
    return;
  }
  // The request carries the id as 16 bits, so the chosen id is cut to 16 bits before the
  // comparison.
  if (read.partyLineLabelId != static_cast<std::uint16_t>(m_chosenId)) {
    TracePrint("Party-line membership of label %d left alone: %d is chosen", read.partyLineLabelId, m_chosenId);
    return;
  }
  // The old marks must be uncoloured while m_selectors and m_membership still hold them; on a
  // first answer m_received is false and this does nothing.
  ColourMembers(false);
  m_selectors = std::move(selectors);
  m_membership = std::move(read);
  m_received = true;
  ColourMembers(true);
}

bool CPartyLineEditing::Toggle(int selector) {
  if (!m_received || !TogglePartyLineMember(m_membership, m_selectors, selector)) return false;
  ColourMember(selector, m_membership.marks[static_cast<std::size_t>(selector)]);
  return true;
}

void CPartyLineEditing::Blink() {
  if (m_chosenSelector < 0) return;
  m_blinkMs += kBlinkStepMs;
  CSkinButton& key = m_keys.Key(CPanelKeyView::kFunctionKeys + m_chosenSelector);
  // With steps of 100 ms the fifth tick hits 500 exactly and the fiftieth reaches 5000, so the key
  // is reversed for 500 ms and plain for 4500 ms. The equality test needs kReversedOffMs to be a
  // multiple of kBlinkStepMs.
  if (m_blinkMs == kReversedOffMs) key.SetReversed(false);
  if (m_blinkMs >= kBlinkCycleMs) {
    key.SetReversed(true);
    m_blinkMs = 0;
  }
}

void CPartyLineEditing::SendUpdate() {
  if (m_chosenId >= 0 && m_received) {
    const BuiltPayload update = BuildPartyLineMembership(m_membership, m_selectors);
    if (update.bytes) {
      (void)m_session.QueueRequest(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE,
                                   static_cast<std::uint16_t>(m_chosenId), update.bytes.get(), update.length);
    } else {
      TracePrint("Party-line membership of label %d not sent: more than %d members", m_chosenId,
                 kMaxPartyLineMembers);
    }
  } else if (m_chosenId >= 0) {
    TracePrint("Party-line membership of label %d not sent: its members have not arrived", m_chosenId);
  }
  // Runs on every path, so the edit is closed even when nothing was sent.
  End();
}

void CPartyLineEditing::End() {
  if (m_chosenSelector >= 0) m_keys.Key(CPanelKeyView::kFunctionKeys + m_chosenSelector).SetReversed(false);
  ColourMembers(false);
  m_chosenId = -1;
  m_chosenSelector = -1;
  m_received = false;
  m_selectors.clear();
  m_membership = PartyLineMembership{};
}

void CPartyLineEditing::ColourMembers(bool marked) {
  if (!m_received) return;
  for (std::size_t s = 0; s < m_selectors.size(); ++s) {
    if (m_membership.marks[s]) ColourMember(static_cast<int>(s), marked);
  }
}

void CPartyLineEditing::ColourMember(int selector, bool marked) {
  if (selector < 0 || selector >= m_keys.SelectorCount()) return;
  // A key whose label has colours of its own keeps them.
  const KeyColours own = LabelColours(m_tables, m_tables.GetSelectorLabelId(0, selector));
  if (own != KeyColours{}) return;
  const KeyColours colours = marked ? PartyLineMemberColours(own, m_partyLineColours) : KeyColours{};
  m_keys.Key(CPanelKeyView::kFunctionKeys + selector).SetColours(colours.text, colours.background);
}

}  // namespace orun
