/*
 * Keeps the client list window, its current client and its template links in step with the store
 * and the server. Rows hold client indexes while template links hold label ids, so LabelOf and
 * GetLabelNumber convert between the two. A click sets m_current, on which Edit, Delete and the
 * settings windows act, and m_linkSource, which a later Link over several rows takes as its
 * template. Changes made here go through SetTemplate or a dialog into the store, and SendLabel
 * then sends the record as the store holds it. Open has to run first, since the other handlers use
 * its column widths and facts.
 */
#include "overseer/CClientConfigurationLogic.h"

#include <algorithm>

#include "common/records/ClientTypes.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleStore.h"

namespace orun {
namespace {

using L = CClientConfigurationLogic;

LabelLink LinkOf(TemplateKind kind) {
  switch (kind) {
    case TemplateKind::SelectorAssignments: return LabelLink::SelectorAssignmentsTemplate;
    case TemplateKind::AudioSettings: return LabelLink::AudioSettingsTemplate;
    default: return LabelLink::ClientOptionsTemplate;
  }
}

// The three arrays run in parallel: index i must mean the same kind in kKinds, kLinkButtons and
// kUnlinkButtons, because SetButtons and OnButton use one index for all of them.
constexpr TemplateKind kKinds[] = {TemplateKind::SelectorAssignments, TemplateKind::AudioSettings,
                                   TemplateKind::Options};
constexpr int kLinkButtons[] = {L::kLinkSelectorAssignments, L::kLinkAudioSettings, L::kLinkOptions};
constexpr int kUnlinkButtons[] = {L::kUnlinkSelectorAssignments, L::kUnlinkAudioSettings, L::kUnlinkOptions};

}  // namespace

CClientConfigurationLogic::CClientConfigurationLogic(IClientConfigurationView& view, IClientConfigurationLink& link,
                                                     CConsoleStore& store, IClientDialogOpener& dialogs)
    : m_view(view), m_link(link), m_store(store), m_dialogs(dialogs) {}

void CClientConfigurationLogic::Open() {
  m_facts = {m_link.GetTrunkingKind(), m_link.HasTelephoneInterface()};
  // The columns come before the rows: AddRow calls RefillRow, which reads m_widths to find the
  // columns that are still hidden.
  for (int column = 0; column < kClientListColumns; ++column) {
    const ClientListColumn shape = ClientListColumnOf(column, m_facts);
    m_widths[column] = shape.width;
    m_view.SetColumn(column, shape.header, shape.width);
  }
  std::int16_t label = -1;
  // The walk starts at label -1 and ends on a negative result. A label that yields no client
  // number gets no row.
  while (m_store.GetNextLabel(label, kKindClient, 0) >= 0) {
    std::int16_t number = -1;
    if (m_store.GetLabelNumber(label, number)) AddRow(number);
  }
  m_sortColumn = m_facts.telephoneInterface ? 14 : 0;
  m_sortDirection = 1;
  Sort();
  SetButtons();
}

std::string CClientConfigurationLogic::CellText(int row, int column) const {
  const int client = ClientOfRow(row);
  return client < 0 ? std::string() : ClientCellText(m_store, client, column, m_facts);
}

void CClientConfigurationLogic::AddRow(int client) {
  m_rows.push_back(client);
  RefillRow(client);
}

// A column hidden so far is shown once a row needs it.
void CClientConfigurationLogic::RefillRow(int client) {
  for (int column = 0; column < kClientListColumns; ++column) {
    // Width 0 marks a hidden column. Once a row has widened it, it is skipped here, so a later row
    // neither resizes nor hides it again.
    if (m_widths[column] != 0) continue;
    const int width = ClientCellWidthNeeded(m_store, client, column);
    if (width == 0) continue;
    m_widths[column] = width;
    m_view.SetColumnWidth(column, width);
  }
}

int CClientConfigurationLogic::RowOf(int client) const {
  const auto it = std::find(m_rows.begin(), m_rows.end(), client);
  return client < 0 || it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

// The selection follows its clients through the new order.
void CClientConfigurationLogic::Sort() {
  // Selected rows are turned into client indexes before m_rows is reordered, because a row number
  // means another client afterwards. With rows {4, 7, 9} and row 1 selected, client 7 is
  // remembered; if the order becomes {9, 7, 4} or {7, 4, 9}, RowOf finds it at 1 or 0.
  std::vector<int> selected;
  for (int row : m_view.SelectedRows())
    if (const int client = ClientOfRow(row); client >= 0) selected.push_back(client);
  // Clients that compare equal keep their present order in both directions, so sorting by one
  // column and then another leaves the first as the secondary order. The strict "< 0" is needed:
  // std::stable_sort requires that equal elements are not less than each other.
  std::stable_sort(m_rows.begin(), m_rows.end(), [this](int a, int b) {
    return CompareClients(m_store, a, b, m_sortColumn) * m_sortDirection < 0;
  });
  m_view.SetRowCount(RowCount());
  std::vector<int> rows;
  for (int client : selected) rows.push_back(RowOf(client));
  m_view.SelectRows(rows);
}

void CClientConfigurationLogic::OnColumnClick(int column) {
  if (column < 0 || column >= kClientListColumns) return;
  // The same column again flips the direction, another one starts ascending: clicks on 2, 2, 5
  // give 1 or -1 for the first, its opposite for the second, then 1.
  m_sortDirection = column == m_sortColumn ? -m_sortDirection : 1;
  m_sortColumn = column;
  Sort();
}

void CClientConfigurationLogic::OnClick() {
  const std::vector<int> selected = m_view.SelectedRows();
  if (selected.size() > 1) {
    // m_linkSource is left alone here: clicking one client and then extending the selection makes
    // the first client the template source for Link. An empty selection changes neither field.
    m_current = -1;
  } else if (selected.size() == 1) {
    m_current = ClientOfRow(selected.front());
    m_linkSource = LabelOf(m_current);
  }
  SetButtons();
}

void CClientConfigurationLogic::OnDoubleClick(int row) {
  if (ClientOfRow(row) < 0 || m_ended) return;
  m_current = ClientOfRow(row);
  m_view.SelectRows({row});
  Edit();
}

std::int16_t CClientConfigurationLogic::LabelOf(int client) const {
  return client < 0 ? -1 : m_store.GetLabelId(kKindClient, client);
}

std::int16_t CClientConfigurationLogic::TemplateOf(int client, TemplateKind kind) const {
  std::int16_t id = -1;
  // The result is the label id of the template, not a client index; -1 stands for no link as well
  // as for a failed lookup.
  return m_store.GetLabelLink(client, LinkOf(kind), id) ? id : -1;
}

// Only the store and the column widths change here. The caller sends the label, so that Delete can
// clear several kinds and send the client once.
void CClientConfigurationLogic::SetTemplate(int client, TemplateKind kind, std::int16_t id) {
  (void)m_store.SetLabelLink(client, LinkOf(kind), id);
  RefillRow(client);
}

void CClientConfigurationLogic::SendLabel(int client) {
  const std::int16_t label = LabelOf(client);
  std::size_t size = 0;
  const tagLabelInfo* record = m_store.GetLabelRecord(label, size);
  if (record == nullptr) return;
  (void)m_link.Send(MessageId::ADMIN_CLIENT_INFO_UPDATE, static_cast<std::uint16_t>(label), record,
                    static_cast<std::uint32_t>(size));
}

void CClientConfigurationLogic::SetButtons() {
  const bool several = m_view.SelectedRows().size() > 1;
  const bool current = !several && m_current >= 0;
  m_view.EnableButton(kAdd, !several);
  for (int id : {kEdit, kDuplicate, kOptions, kAudioSettings}) m_view.EnableButton(id, current);
  // Crossbar deletes labels for a console of the master's privileges only.
  m_view.EnableButton(kDelete, current && m_link.HasFullPrivileges());
  bool partyLine = false;
  (void)m_store.GetPartyLineOperation(m_current, partyLine);
  m_view.EnableButton(kSelectorAssignments, current && !partyLine);
  for (int i = 0; i < 3; ++i) {
    m_view.EnableButton(kLinkButtons[i], several);
    // For several clients Unlink is offered without looking at their links; for a single one only
    // if it has a template of that kind.
    m_view.EnableButton(kUnlinkButtons[i], several || (current && TemplateOf(m_current, kKinds[i]) >= 0));
  }
}

void CClientConfigurationLogic::OnTimer(int id) {
  if (id != kConnectionTimer || m_ended || m_link.IsLoggedIn()) return;
  m_ended = true;
  m_view.EndDialog();
}

void CClientConfigurationLogic::OnButton(int id) {
  if (m_ended) return;
  for (int i = 0; i < 3; ++i) {
    if (id == kLinkButtons[i]) return Link(kKinds[i], true);
    if (id == kUnlinkButtons[i]) return Link(kKinds[i], false);
  }
  switch (id) {
    case kAdd: return AddOrDuplicate(-1);
    case kDuplicate:
      // Without this check a source of -1 would turn Duplicate into a plain Add.
      if (m_current >= 0) AddOrDuplicate(m_current);
      return;
    case kEdit: return Edit();
    case kDelete: return Delete();
    case kSelectorAssignments: return OpenSettings(TemplateKind::SelectorAssignments);
    case kAudioSettings: return OpenSettings(TemplateKind::AudioSettings);
    case kOptions: return OpenSettings(TemplateKind::Options);
    default: return;
  }
}

void CClientConfigurationLogic::AddOrDuplicate(int source) {
  const int client = m_view.RunEditDialog(-1, source);
  if (client < 0) return;
  AddRow(client);
  m_current = client;
  // The view must know the new row before it can be selected, and the row must be selected before
  // Sort, which carries the selection to the row's final place.
  m_view.SetRowCount(RowCount());
  m_view.SelectRows({RowOf(client)});
  Sort();
  SetButtons();
}

void CClientConfigurationLogic::Edit() {
  if (m_current < 0 || m_view.RunEditDialog(m_current, -1) < 0) return;
  RefillRow(m_current);
  Sort();
  SetButtons();
}

void CClientConfigurationLogic::Delete() {
  // Label and row are taken before anything is removed. Without a current client RowOf gives -1
  // and no question is asked.
  const std::int16_t label = LabelOf(m_current);
  const int row = RowOf(m_current);
  if (row < 0 || !m_view.Confirm(kDeleteQuestion, kDeleteCaption)) return;
  if (label >= 0) {
    // Clients linked to it lose that template; each changed client is sent
    // once. A link source that never named itself is a template all the same.
    for (int client : m_rows) {
      if (client == m_current) continue;
      bool changed = false;
      for (TemplateKind kind : kKinds) {
        if (TemplateOf(client, kind) != label) continue;
        SetTemplate(client, kind, -1);
        changed = true;
      }
      if (changed) SendLabel(client);
    }
    (void)m_store.DeleteLabel(label);
    (void)m_link.Send(MessageId::ADMIN_LABEL_INFO_DELETE, static_cast<std::uint16_t>(label), nullptr, 0);
  }
  m_rows.erase(m_rows.begin() + row);
  m_view.SetRowCount(RowCount());
  // The row that moved up becomes current: deleting row 1 of {4, 7, 9} selects client 9, deleting
  // row 2 leaves no current client.
  m_current = ClientOfRow(row);
  m_view.SelectRows(m_current >= 0 ? std::vector<int>{row} : std::vector<int>{});
  SetButtons();
}

void CClientConfigurationLogic::Link(TemplateKind kind, bool link) {
  std::int16_t target = -1;
  if (link) {
    // The source's label may have been deleted since it was clicked, so its record is looked up
    // again.
    if (m_linkSource < 0 || m_store.GetLabelRecord(m_linkSource) == nullptr) return;
    // A source that is itself linked passes on its own template, which avoids chains: if label 12
    // is linked to 20, the selected clients are linked to 20, not to 12. For Unlink the target
    // stays -1. It is fixed before the loop, so changes made there cannot shift it.
    const std::int16_t own = TemplateOf(m_linkSource, kind);
    target = own >= 0 ? own : m_linkSource;
  }
  for (int row : m_view.SelectedRows()) {
    const int client = ClientOfRow(row);
    const std::int16_t label = LabelOf(client);
    if (label < 0) continue;
    const std::int16_t old = TemplateOf(client, kind);
    SetTemplate(client, kind, target);
    // A template's clients follow it to the new one.
    if (old == label) {
      for (int other : m_rows) {
        if (other == client || TemplateOf(other, kind) != old) continue;
        SetTemplate(other, kind, target);
        SendLabel(other);
      }
    }
    SendLabel(client);
  }
  m_view.SetRowCount(RowCount());
  SetButtons();
}

void CClientConfigurationLogic::OpenSettings(TemplateKind kind) {
  const int current = m_current;
  const std::int16_t label = LabelOf(current);
  if (label < 0) return;
  const std::int16_t linked = TemplateOf(current, kind);
  int client = current;
  bool unlinked = false;
  // A client that is its own template is edited directly, without the question. Otherwise the
  // answer decides whose settings open: the template's client, or the current one after Link has
  // cleared its link in the store and sent the label.
  if (linked >= 0 && linked != label) {
    switch (m_view.RunTemplateQuery()) {
      case TemplateQueryAnswer::Template: {
        std::int16_t number = -1;
        if (!m_store.GetLabelNumber(linked, number)) return;
        client = number;
        break;
      }
      case TemplateQueryAnswer::Unlink:
        Link(kind, false);
        unlinked = true;
        break;
      case TemplateQueryAnswer::Cancel:
        SetTemplate(current, kind, linked);
        m_view.SetRowCount(RowCount());
        return;
    }
  }
  if (RunSettingsDialog(kind, client) || !unlinked) return;
  // The server already has the client unlinked: the restored link goes back to it.
  SetTemplate(current, kind, linked);
  SendLabel(current);
  m_view.SetRowCount(RowCount());
  SetButtons();
}

bool CClientConfigurationLogic::RunSettingsDialog(TemplateKind kind, int client) {
  switch (kind) {
    case TemplateKind::SelectorAssignments: return m_dialogs.OpenSelectorAssignments(client, LabelOf(client));
    case TemplateKind::AudioSettings: return m_dialogs.OpenAudioSettings(client);
    default: return m_dialogs.OpenClientOptions(client, LayoutOfClientType(m_store.ClientTypeOf(m_current)));
  }
}

}  // namespace orun
