/*
 * Collects the data for one report step by step from timer ticks and hands the finished text to
 * the view. The constructor lists the clients to ask, a walk tick with nothing outstanding calls
 * AskNext, and the reply callback stores what came and clears the waiting flag. Finish ends the
 * walk both for a full report and for a missing answer, and after it the walk timer does nothing.
 */
#include "overseer/CReportLogic.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/records/ClientRecords.h"
#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "overseer/CConsoleStore.h"

namespace orun {
namespace {

constexpr const char* kNoAnswer = "\nNo answer from Crossbar: the report could not be completed.\n";

}  // namespace

CReportLogic::CReportLogic(IConsoleViewLink& link, IReportView& view, const CConsoleStore& store, ReportKind kind,
                           std::function<LocalTime()> now)
    : m_link(link), m_view(view), m_store(store), m_kind(kind), m_now(std::move(now)) {
  // The connection status report makes a single request and needs no client list.
  if (kind == ReportKind::ConnectionStatus) return;
  std::int16_t key = -1;
  while (store.GetNextLabel(key, kKindClient, 0) >= 0) {
    std::int16_t number = -1;
    std::uint8_t type = 0;
    // Labels without a usable client index or a client type are passed over.
    if (!store.GetLabelNumber(key, number) || !IsClientIndex(number) || !store.GetClientType(key, type)) continue;
    if (IsPanelType(type) || IsPortlinkType(type) || IsSipType(type)) m_clients.push_back(number);
  }
}

// The reply callbacks capture this, so pending requests must go before the object does.
CReportLogic::~CReportLogic() { m_link.Cancel(this); }

const char* CReportLogic::Title(ReportKind kind) {
  switch (kind) {
    case ReportKind::PartyLineMembership: return "Party Line Membership Report";
    case ReportKind::SelectorAssignments: return "Selector Assignments Report";
    default: return "Connection Status Report";
  }
}

const char* CReportLogic::WindowName(ReportKind kind) {
  switch (kind) {
    case ReportKind::PartyLineMembership: return "ReportPartyLineMembershipDlg";
    case ReportKind::SelectorAssignments: return "ReportSelectorAssignmentsDlg";
    default: return "ReportConnectionStatusDlg";
  }
}

void CReportLogic::OnTimer(int id) {
  if (m_closed) return;
  if (id == kLinkTimer) {
    if (m_link.IsLoggedIn()) return;
    m_closed = true;
    m_view.CloseView();
    return;
  }
  // A request that Ask refuses leaves m_waiting false, so the next tick tries it again.
  if (id == kWalkTimer && !m_done && !m_waiting) AskNext();
}

void CReportLogic::AskNext() {
  if (m_kind == ReportKind::ConnectionStatus) {
    const std::uint16_t all = 0;
    m_waiting = m_link.Ask(this, MessageId::ADMIN_CLIENT_STATISTICS_REQUEST, 0, &all, sizeof all,
                           MessageId::ADMIN_CLIENT_STATISTICS_RESPONSE, CReplyRouter::kNoKey,
                           [this](const ConsoleMessage* reply) {
                             m_waiting = false;
                             if (reply == nullptr) return Finish(kNoAnswer);
                             const auto rows = ConnectionStatusRows(m_store, reply->payload.data(), reply->payload.size());
                             Finish(ConnectionStatusReport(rows, m_now()));
                           });
    return;
  }
  // The end is seen on the tick after the last reply, and with no clients at all the first tick
  // writes the report.
  if (m_next >= m_clients.size()) {
    Finish(m_kind == ReportKind::PartyLineMembership ? PartyLineMembershipReport(m_store, m_members, m_now())
                                                     : SelectorAssignmentsReport(m_store, m_selectors, m_now()));
    return;
  }
  const int client = m_clients[m_next];
  m_waiting = m_link.Ask(this, MessageId::ADMIN_CLIENT_SELECTOR_ASSIGNMENTS_REQUEST, static_cast<std::uint16_t>(client),
                         nullptr, 0, MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, client,
                         [this, client](const ConsoleMessage* reply) {
                           m_waiting = false;
                           if (reply == nullptr) return Finish(kNoAnswer);
                           TakeSelectors(client, *reply);
                           // Moving on only after a reply keeps the walk at one client per
                           // request, in list order.
                           ++m_next;
                         });
}

void CReportLogic::TakeSelectors(int client, const ConsoleMessage& reply) {
  // An incomplete block adds nothing for this client, but the walk still moves on.
  if (!IsSelectorBlockComplete(reply.payload.data(), reply.payload.size())) return;
  auto block = std::make_unique<tagSelectorAssignments>();
  // The copy is capped at the block's size, and a shorter reply leaves the rest zero from
  // make_unique.
  std::memcpy(block.get(), reply.payload.data(), std::min(reply.payload.size(), sizeof *block));
  const int count = SelectorCountOf(*block);
  ClientSelectors& selectors = m_selectors[client];
  selectors.count = count;
  for (int entry = 0; entry < count; ++entry) {
    SelectorEntryInfo info;
    if (!GetSelectorAssignment(*block, entry, info)) continue;
    if (m_kind == ReportKind::SelectorAssignments) {
      selectors.entries.push_back(info);
      continue;
    }
    // A member hears its party line: talk-only selectors do not count.
    std::int16_t line = -1;
    // The number indexes m_members, so it is checked against both ends first.
    if ((info.type == 2 || info.type == 3) && m_store.IsPartyLine(info.labelId) &&
        m_store.GetLabelNumber(info.labelId, line) && line >= 0 && line < static_cast<int>(m_members.size())) {
      std::vector<int>& members = m_members[line];
      // Several selectors for one party line list the client once.
      if (std::find(members.begin(), members.end(), client) == members.end()) members.push_back(client);
    }
  }
}

void CReportLogic::Finish(std::string text) {
  m_done = true;
  // ShowReport gets a view into m_text, so the text is stored first.
  m_text = std::move(text);
  m_view.ShowReport(m_text);
}

}  // namespace orun
