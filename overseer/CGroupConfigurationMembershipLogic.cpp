/*
 * Edits a group's member list in memory between one fetch from the server and one update back to
 * it. Start sends the request, Answer decodes the reply into member rows and builds the list of
 * clients on offer, and Insert, Remove and Clear then change only the local member rows until Ok
 * encodes them. Party lines carry a mode per member; fixed groups are a plain bit set, so their
 * members are all held as talk and listen. The fetch state gates every edit and Ok, and selections
 * are row indexes that must be mended whenever a list is reordered.
 */
#include "overseer/CGroupConfigurationMembershipLogic.h"

#include <algorithm>
#include <cstring>

#include "client/LabelTypeNames.h"
#include "common/log/Trace.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageParsers.h"
#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "overseer/CConsoleInbox.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleLabelTexts.h"
#include "overseer/IConsoleDialogSession.h"

namespace orun {
namespace {

// These values also travel as selectorType in the party line messages, and Answer checks them as a
// continuous range, so they can't be renumbered freely.
constexpr int kModeTalkOnly = 1, kModeListenOnly = 2, kModeTalkAndListen = 3;

int ClientOf(int data) { return data & 0xFFFF; }
int ModeOf(int data) { return (data >> 16) & 0xFF; }
// Client 5 with mode 3 packs to 0x30005; ClientOf gives back 5 and ModeOf 3. The client must fit
// in 16 bits or it would spill into the mode.
int RowData(int client, int mode) { return client | (mode << 16); }

int ModeOfButton(int button) {
  using L = CGroupConfigurationMembershipLogic;
  return button == L::kTalkOnly ? kModeTalkOnly : button == L::kListenOnly ? kModeListenOnly : kModeTalkAndListen;
}

const char* ModeText(int mode) {
  return mode == kModeTalkOnly ? "Talk Only" : mode == kModeListenOnly ? "Listen Only" : "Talk and Listen";
}

}  // namespace

CGroupConfigurationMembershipLogic::CGroupConfigurationMembershipLogic(CConsoleStore& store,
                                                                       IConsoleDialogSession& session, int label,
                                                                       ConsoleListSort& sort)
    : m_store(store), m_session(session), m_label(label), m_sort(sort) {
  m_partyLine = m_store.IsPartyLine(label);
  std::int16_t number = -1;
  if (m_store.GetLabelNumber(label, number)) m_number = number;
}

// The reply callback captures this object, so a pending request must be cancelled before the
// object goes away.
CGroupConfigurationMembershipLogic::~CGroupConfigurationMembershipLogic() { m_session.CancelRequests(this); }

void CGroupConfigurationMembershipLogic::Start(std::function<void()> changed) {
  m_changed = std::move(changed);
  // A second Start only replaces the callback. Without a label number nothing is requested, and
  // the state stays NotSent, which keeps the buttons disabled and Ok refused.
  if (m_fetch != Fetch::NotSent || m_number < 0) return;
  // Party lines are identified by label and fixed groups by number. The same id is given once for
  // the request and once with the expected response type, so both must change together.
  const bool sent =
      m_partyLine
          ? m_session.Request(this, MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, static_cast<std::uint16_t>(m_label),
                              nullptr, 0, MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, m_label,
                              [this](const ConsoleMessage* reply) { Answer(reply); })
          : m_session.Request(this, MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_REQUEST,
                              static_cast<std::uint16_t>(m_number), nullptr, 0,
                              MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE, m_number,
                              [this](const ConsoleMessage* reply) { Answer(reply); });
  m_fetch = sent ? Fetch::Waiting : Fetch::NoReply;
}

void CGroupConfigurationMembershipLogic::Answer(const ConsoleMessage* reply) {
  // Failure is assumed first. A null reply, a payload that doesn't parse and a bit set of the
  // wrong size then all end as NoReply without a branch of their own.
  m_fetch = Fetch::NoReply;
  if (reply != nullptr && m_partyLine) {
    PartyLineMembershipHead head{};
    const PartyLineMemberEntry* entries = nullptr;
    if (ParsePartyLineMembership(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, reply->payload.data(),
                                 reply->payload.size(), head, entries) == PayloadCheck::Ok) {
      for (std::uint16_t i = 0; i < head.count; ++i) {
        PartyLineMemberEntry entry;
        // Copied out because the entries lie inside a byte payload, where their alignment isn't
        // guaranteed.
        std::memcpy(&entry, &entries[i], sizeof entry);
        // Unused entries carry 0xFFFF; modes outside 1-3 name no way of joining.
        if (entry.clientIndex >= kMaxClients || entry.selectorType < kModeTalkOnly ||
            entry.selectorType > kModeTalkAndListen)
          continue;
        AddMember(entry.clientIndex, entry.selectorType);
      }
      m_fetch = Fetch::Filled;
    }
  } else if (reply != nullptr && reply->payload.size() == kClientBitSetBytes) {
    // One bit per client, lowest bit first: client 10 is bit 2 of byte 1. Ok writes the same
    // layout.
    for (int client = 0; client < kMaxClients; ++client)
      if (reply->payload[client / 8] & (1u << (client % 8))) AddMember(client, kModeTalkAndListen);
    m_fetch = Fetch::Filled;
  }
  // A null reply is not traced, since there is no payload whose size could be reported.
  if (reply != nullptr && m_fetch != Fetch::Filled)
    TracePrint("***ERROR*** Membership answer for group %d refused: %zu bytes", m_label, reply->payload.size());
  if (m_fetch == Fetch::Filled) {
    FillNonMembers();
    SortMembers();
  }
  // Runs after a failed answer too, so the window can show that state.
  if (m_changed) m_changed();
}

void CGroupConfigurationMembershipLogic::FillNonMembers() {
  m_nonMembers.clear();
  std::int16_t label = -1;
  while (m_store.GetNextLabel(label, kKindClient, 0) >= 0) {
    const int type = m_store.ClientTypeOf(label);
    std::int16_t client = -1;
    // The number lookup comes last because it also fills client for the row below; a label without
    // a number can't be offered.
    if (IsRtsTrunkType(type) || (m_partyLine && IsPanelType(type)) || !m_store.GetLabelNumber(label, client))
      continue;
    // Stored with talk and listen, the mode that IsButtonEnabled accepts for each insert button
    // shown.
    m_nonMembers.push_back({RowData(client, kModeTalkAndListen),
                            {GetClientTypeName(type, true), TalkListenName(m_store, label), m_store.GetDescription(label)}});
  }
  SortNonMembers();
}

ConsoleListRow CGroupConfigurationMembershipLogic::MemberRow(int client, int mode) const {
  // The cell count must match MemberColumns: one for a fixed group, two for a party line.
  if (!m_partyLine) return {RowData(client, mode), {TalkListenName(m_store, client)}};
  const std::string name =
      mode == kModeTalkOnly ? m_store.GetLabelText(client, kLabelTextListenOnly, true) : TalkListenName(m_store, client);
  return {RowData(client, mode), {name, ModeText(mode)}};
}

void CGroupConfigurationMembershipLogic::AddMember(int client, int mode) { m_members.push_back(MemberRow(client, mode)); }

void CGroupConfigurationMembershipLogic::SortMembers() {
  // A stable sort keeps members with equal names in their present order, so the list doesn't
  // shuffle between edits.
  std::stable_sort(m_members.begin(), m_members.end(), [](const ConsoleListRow& a, const ConsoleListRow& b) {
    return CompareIgnoringCase(a.cells[0], b.cells[0]) < 0;
  });
}

void CGroupConfigurationMembershipLogic::SortNonMembers() {
  const int column = m_sort.column;
  SortListRows(m_nonMembers, m_sort, [column](const ConsoleListRow& x, const ConsoleListRow& y) {
    // Many clients can share a type, so the type column falls back to the name within each type.
    if (column == 0) {
      const int order = CompareIgnoringCase(x.cells[0], y.cells[0]);
      return order != 0 ? order : CompareIgnoringCase(x.cells[1], y.cells[1]);
    }
    return CompareIgnoringCase(x.cells[column], y.cells[column]);
  });
}

std::string CGroupConfigurationMembershipLogic::Title() const {
  std::string title = m_store.GetDescription(m_label);
  return title.empty() ? TalkListenName(m_store, m_label) : title;
}

std::vector<ConsoleListColumn> CGroupConfigurationMembershipLogic::NonMemberColumns() const {
  return {{"Client Type", 135}, {"Name", 98}, {"Description", 200}};
}

std::vector<ConsoleListColumn> CGroupConfigurationMembershipLogic::MemberColumns() const {
  if (m_partyLine) return {{"Name", 100}, {"Mode", 100}};
  return {{"Name", 100}};
}

std::string CGroupConfigurationMembershipLogic::ButtonText(int button) const {
  switch (button) {
    case kTalkAndListen: return m_partyLine ? "----> Talk and Listen ---->" : "-----> Insert ----->";
    case kTalkOnly: return "-------> Talk Only -------->";
    case kListenOnly: return "-----> Listen Only -------->";
    case kRemove: return "Remove <-----";
    case kClear: return "Clear ----->";
    default: return {};
  }
}

bool CGroupConfigurationMembershipLogic::IsButtonShown(int button) const {
  return m_partyLine || (button != kTalkOnly && button != kListenOnly);
}

bool CGroupConfigurationMembershipLogic::IsButtonEnabled(int button) const {
  if (m_fetch != Fetch::Filled) return false;
  switch (button) {
    case kTalkAndListen:
    case kTalkOnly:
    case kListenOnly: {
      // The selection test must come before the row is read below, since -1 means no row is
      // selected.
      if (!IsButtonShown(button) || m_selectedNonMember < 0) return false;
      const int mode = ModeOf(m_nonMembers[m_selectedNonMember].data);
      return mode == kModeTalkAndListen || mode == ModeOfButton(button);
    }
    case kRemove: return m_selectedMember >= 0;
    // Clear and OK need no selection, only a filled list.
    default: return true;
  }
}

void CGroupConfigurationMembershipLogic::SelectNonMember(int row) {
  // An index outside the list becomes -1, so the other methods can use any value from 0 up without
  // checking the size again.
  m_selectedNonMember = row >= 0 && row < static_cast<int>(m_nonMembers.size()) ? row : -1;
}

void CGroupConfigurationMembershipLogic::SelectMember(int row) {
  m_selectedMember = row >= 0 && row < static_cast<int>(m_members.size()) ? row : -1;
}

std::string CGroupConfigurationMembershipLogic::Insert(int button) {
  if (!IsButtonEnabled(button)) return {};
  const int client = ClientOf(m_nonMembers[m_selectedNonMember].data);
  const int mode = m_partyLine ? ModeOfButton(button) : kModeTalkAndListen;
  // One entry per client: Crossbar refuses a list naming a client twice,
  // so a client inserted with another mode moves to that mode. A client
  // already there with this mode counts as inserted.
  const auto other = std::find_if(m_members.begin(), m_members.end(), [&](const ConsoleListRow& row) {
    return ClientOf(row.data) == client && ModeOf(row.data) != mode;
  });
  // Reached for party lines only, as fixed group members all share one mode. A client listed as
  // Listen Only and inserted with Talk Only has its row replaced, so the size doesn't grow and the
  // limit below doesn't apply.
  if (other != m_members.end()) {
    *other = MemberRow(client, mode);
    SortMembers();
    // The sort may have moved the rows, so the old index could point at another member and Remove
    // would take the wrong one.
    m_selectedMember = -1;
  } else if (FindListRow(m_members, RowData(client, mode)) < 0) {
    if (m_members.size() >= kMaxPartyLineMembers) return kMembershipFullText;
    // The sort right after decides the final place; this position matters only among members with
    // equal names.
    const auto at = m_selectedMember >= 0 ? m_members.begin() + m_selectedMember : m_members.end();
    m_members.insert(at, MemberRow(client, mode));
    SortMembers();
    m_selectedMember = -1;
  }
  // Steps to the next client so that repeated clicks insert a run of them. It also steps when the
  // client was already a member, but not after a refusal, and it stops at the last row.
  if (m_selectedNonMember + 1 < static_cast<int>(m_nonMembers.size())) ++m_selectedNonMember;
  return {};
}

void CGroupConfigurationMembershipLogic::Remove() {
  if (m_fetch != Fetch::Filled || m_selectedMember < 0) return;
  m_members.erase(m_members.begin() + m_selectedMember);
  const int count = static_cast<int>(m_members.size());
  // The following member takes over the selection. Removing row 2 of three leaves two rows and
  // selects row 1; removing the only row gives 0 - 1 = -1, no selection.
  m_selectedMember = m_selectedMember < count ? m_selectedMember : count - 1;
}

void CGroupConfigurationMembershipLogic::Clear() {
  if (m_fetch != Fetch::Filled) return;
  m_members.clear();
  m_selectedMember = -1;
}

void CGroupConfigurationMembershipLogic::ClickNonMemberHeader(int column) {
  if (column < 0 || column > 2) return;
  // The row's data is remembered because its index changes with the sort; the client in it
  // identifies the row afterwards.
  const int selected = m_selectedNonMember >= 0 ? m_nonMembers[m_selectedNonMember].data : -1;
  m_sort.Click(column);
  SortNonMembers();
  m_selectedNonMember = selected >= 0 ? FindListRow(m_nonMembers, selected) : -1;
}

bool CGroupConfigurationMembershipLogic::Ok() {
  // After a filled answer an empty list is a valid update that removes all members; before it, the
  // list is empty only because nothing was loaded.
  if (m_fetch != Fetch::Filled) return false;
  if (!m_partyLine) {
    std::uint8_t bits[kClientBitSetBytes] = {};
    for (const ConsoleListRow& row : m_members) bits[ClientOf(row.data) / 8] |= 1u << (ClientOf(row.data) % 8);
    return m_session.Send(MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_UPDATE, static_cast<std::uint16_t>(m_number), bits,
                          sizeof bits);
  }
  // Built from this dialog's own rows, with this party line in its head.
  const PartyLineMembershipHead head{static_cast<std::uint16_t>(m_label), static_cast<std::uint16_t>(m_members.size())};
  // The head is followed directly by one entry per member, and the head's count comes from the
  // same list, so size and count agree.
  std::vector<std::uint8_t> payload(sizeof head + m_members.size() * sizeof(PartyLineMemberEntry), 0);
  std::memcpy(payload.data(), &head, sizeof head);
  for (std::size_t i = 0; i < m_members.size(); ++i) {
    PartyLineMemberEntry entry{};
    entry.clientIndex = static_cast<std::uint16_t>(ClientOf(m_members[i].data));
    entry.selectorType = static_cast<std::uint8_t>(ModeOf(m_members[i].data));
    std::memcpy(payload.data() + sizeof head + i * sizeof entry, &entry, sizeof entry);
  }
  // Owned by the session, not this dialog: the update may wait for a fresh
  // membership answer after the dialog has closed.
  return m_session.SendPartyLineUpdate(&m_session, static_cast<std::uint16_t>(m_label), payload.data(),
                                       static_cast<std::uint32_t>(payload.size()));
}

}  // namespace orun
