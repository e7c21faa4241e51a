/*
 * Runs the dialog that edits one client's selectors, with labels to choose from on the left and
 * the client's entries on the right. Loading goes from the default block to the client's own, and
 * buttons do nothing until the state is Loaded. Edits stay in m_right and the view; the store's
 * block is written and sent in OnOk alone. A change of state, selection or rows must be followed
 * by ApplyButtonRules. OnOk and OnCancel end the dialog once, guarded by m_ended.
 */
#include "overseer/CSelectorAssignmentsLogic.h"

#include <charconv>
#include <cstring>

#include "client/LabelTypeNames.h"
#include "common/log/Trace.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ClientTypes.h"
#include "common/records/SelectorBlock.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleStore.h"

namespace orun {
namespace {

using L = CSelectorAssignmentsLogic;

constexpr int kQx22 = 20;
constexpr int kInsertButtons[] = {L::kSplitTalkListen, L::kTalkOnly, L::kListenOnly};
constexpr int kLayoutButtons[] = {L::kRemove, L::kSpacer, L::kRowBreak, L::kPageBreak, L::kCallNotification};
constexpr int kFlagButtons[] = {L::kLatchable, L::kIfb, L::kIso, L::kSpeakerDim};
// The position in this list is the activationEvent value of the block, so the order must not
// change.
constexpr const char* kActivationMethods[] = {"On This Client Connect", "On Other Client Disconnect",
                                              "On Voice Activity Detection", "On Logic Input Activation",
                                              "On DTMF Tone Detection"};

// A whole number of 1-32767, else nothing.
bool ParsePerRow(const std::string& text, std::int16_t& value) {
  int number = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, number);
  // Text left over after the digits is refused, so 12a fails, as do an empty text and 0.
  if (error != std::errc() || at != end || number < 1 || number > INT16_MAX) return false;
  value = static_cast<std::int16_t>(number);
  return true;
}

}  // namespace

CSelectorAssignmentsLogic::CSelectorAssignmentsLogic(ISelectorAssignmentsView& view, CConsoleSession& session,
                                                     CConsoleStore& store, int clientIndex)
    : m_view(view),
      m_session(session),
      m_store(store),
      m_client(clientIndex),
      m_clientLabel(store.GetLabelId(kKindClient, clientIndex)),
      m_clientType(store.ClientTypeOf(clientIndex)) {
  CSelectorLeftList::ResetSortDirection();
}

// The reply callback captures this, so no request may outlive the dialog logic.
CSelectorAssignmentsLogic::~CSelectorAssignmentsLogic() { m_session.CancelRequests(this); }

bool CSelectorAssignmentsLogic::IsPanel() const { return IsPanelType(m_clientType); }

bool CSelectorAssignmentsLogic::SelfAllowed() const {
  return CSelectorLeftList::SelfAssignmentAllowed(m_store, m_clientLabel);
}

void CSelectorAssignmentsLogic::Open() {
  std::string text = kInvalidLabelTypeText;
  if (m_clientLabel != -1) {
    text = GetClientTypeName(m_clientType, false) + " / " + m_store.GetLabelText(m_clientLabel, 0, false) + " / " +
           m_store.GetDescription(m_clientLabel);
  }
  m_view.SetClientText(text);
  for (int id : {kSpacer, kRowBreak, kPageBreak, kCallNotification, kDuplicate}) m_view.ShowControl(id, true);
  m_view.ShowControl(kSplitScreen, m_clientType == kQx22);
  m_view.EnableControl(kDetailLabel, false);
  m_view.EnableControl(kDetail, false);
  m_view.SetRightWidths(m_right);
  ApplyButtonRules();
  // The default block is asked first; its reply sets off the request for the client's own block.
  Ask(kWireDefaultKey, LoadState::DefaultAsked);
}

void CSelectorAssignmentsLogic::Ask(int key, LoadState state) {
  // State and key are kept so that OnBlock can repeat the same request when no answer comes.
  m_state = state;
  m_askedKey = key;
  if (!m_session.Request(this, MessageId::ADMIN_CLIENT_SELECTOR_ASSIGNMENTS_REQUEST, static_cast<std::uint16_t>(key),
                         nullptr, 0, MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, key,
                         [this](const ConsoleMessage* reply) { OnBlock(reply); }))
    TraceWarning(TraceCode(kTraceConnectionHandler), "Selector assignments of %d could not be asked", key);
}

void CSelectorAssignmentsLogic::OnBlock(const ConsoleMessage* reply) {
  if (reply == nullptr) {
    // No answer in time: ask again while the link lasts (the link timer ends the window otherwise).
    if (m_session.GetState() == ConsoleSessionState::LoggedIn) Ask(m_askedKey, m_state);
    return;
  }
  switch (m_state) {
    // Only the arrival of the default block matters here; its content is not read.
    case LoadState::DefaultAsked: Ask(m_client, LoadState::ClientAsked); return;
    case LoadState::ClientAsked:
    case LoadState::DuplicateAsked: break;
    default: return;
  }
  if (!IsSelectorBlockComplete(reply->payload.data(), reply->payload.size())) return;
  std::memset(&m_loaded, 0, sizeof m_loaded);
  std::memcpy(&m_loaded, reply->payload.data(), reply->payload.size());
  // The left list is filled on the first load only; a duplicate replaces the entries and leaves
  // the labels and their selection alone.
  if (m_state == LoadState::ClientAsked) {
    m_left.Fill(m_store, m_clientLabel, SelfAllowed());
    m_view.ShowLeftRows(m_left);
  }
  // Set before ShowBlock, whose ApplyButtonRules would otherwise still treat the dialog as
  // loading.
  m_state = LoadState::Loaded;
  ShowHeader(m_loaded);
  ShowBlock(m_loaded);
}

// Panels use the row count and the latch default, other clients the activation event; the controls
// of the other group are disabled. An event beyond the five choices shows as no selection.
void CSelectorAssignmentsLogic::ShowHeader(const tagSelectorAssignments& block) {
  const bool panel = IsPanel();
  if (panel) {
    m_view.SetPerRowText(std::to_string(block.selectorsPerRow));
    m_view.SetLatchDisableCheck(block.flags & kDefaultSelectorAssignmentsToLatchDisable);
  } else {
    m_view.SetActivationChoices({std::begin(kActivationMethods), std::end(kActivationMethods)},
                                block.activationEvent < std::size(kActivationMethods) ? block.activationEvent : -1);
  }
  for (int id : {kPerRowLabel, kPerRow, kDefaultLatchDisable}) m_view.EnableControl(id, panel);
  for (int id : {kActivationLabel, kActivation}) m_view.EnableControl(id, !panel);
  for (int id : {kDetailLabel, kDetail}) m_view.EnableControl(id, false);
}

void CSelectorAssignmentsLogic::ShowBlock(const tagSelectorAssignments& block) {
  std::optional<std::int16_t> hidden;
  // Where self assignment is not allowed, the client's own label is passed to Load as the one to
  // hide.
  if (!SelfAllowed()) hidden = m_clientLabel;
  m_right.Load(block, hidden);
  m_currentRight = -1;
  m_view.DeleteAllRightRows();
  for (int row = 0; row < m_right.Count(); ++row) m_view.InsertRightRow(row, m_right.RowTexts(row, m_store));
  m_view.SetRightWidths(m_right);
  ApplyButtonRules();
}

void CSelectorAssignmentsLogic::ShowRightRow(int row) {
  m_view.UpdateRightRow(row, m_right.RowTexts(row, m_store));
  m_view.SetRightWidths(m_right);
}

// Works out the buttons anew from the load state, the chosen label and the current right row, so
// callers need not know which button a change affects.
void CSelectorAssignmentsLogic::ApplyButtonRules() {
  const bool loading = m_state != LoadState::Loaded;
  // Until the user first picks a row, the buttons tied to a selection and the split screen button
  // stay off.
  const bool started = m_buttonsStarted && !loading;
  const bool labelChosen = started && m_currentLabel != -1;
  for (int id : kInsertButtons) m_view.EnableControl(id, labelChosen);
  m_view.EnableControl(kDuplicate, labelChosen && IsPanel() && m_store.IsPanelClient(m_currentLabel));
  m_view.EnableControl(kClear, m_state != LoadState::DuplicateAsked);

  const CSelectorRightList::Row* row =
      started && m_currentRight >= 0 && m_currentRight < m_right.Count() ? &m_right.At(m_currentRight) : nullptr;
  const bool labelEntry = row != nullptr && !row->marker && row->entry.labelId != -1;
  const bool layout = row != nullptr && !labelEntry;
  const bool listenOnly = labelEntry && row->entry.type == kSelectorListen;
  for (int id : kLayoutButtons) m_view.EnableControl(id, row != nullptr);
  // A listen-only entry has no talk side, so the four flags are off while always-on stays
  // available.
  for (int id : kFlagButtons) m_view.EnableControl(id, labelEntry && !listenOnly);
  m_view.EnableControl(kAlwaysOn, labelEntry);
  m_view.EnableControl(kHotKey, labelEntry || (layout && !row->marker && row->entry.type == kLayoutCallNotification));
  // The button goes off once a marker exists, and also while row 0 is current, where the marker
  // would be inserted first.
  m_view.EnableControl(kSplitScreen, started && !m_right.HasMarker() && m_currentRight != 0);
}

// --- Events -----------------------------------------------------------------------------

void CSelectorAssignmentsLogic::OnLinkTimer() {
  if (m_ended || m_session.GetState() == ConsoleSessionState::LoggedIn) return;
  OnCancel();
}

void CSelectorAssignmentsLogic::OnLeftHeaderClick(int column) {
  const std::int16_t current = m_currentLabel;
  m_left.SortBy(column);
  m_view.ShowLeftRows(m_left);
  m_currentLeft = current == -1 ? -1 : m_left.RowOf(current);
  if (m_currentLeft != -1) m_view.MoveLeftSelection(m_currentLeft, m_currentLeft);  // the current label stays chosen
}

void CSelectorAssignmentsLogic::OnLeftRowActivated(int row) {
  if (row < 0 || row >= m_left.Count()) return;
  m_currentLeft = row;
  m_currentLabel = m_left.At(row).labelId;
  m_buttonsStarted = true;
  ApplyButtonRules();
}

void CSelectorAssignmentsLogic::OnRightRowSelected(int row) {
  if (row < 0 || row >= m_right.Count()) return;
  m_currentRight = row;
  m_buttonsStarted = true;
  ApplyButtonRules();
}

void CSelectorAssignmentsLogic::OnRightRowDeselected(int row) {
  // A deselect for a row that is no longer current is ignored: after a move from row 2 to 5, a
  // late notice for 2 keeps 5.
  if (row != m_currentRight) return;
  m_currentRight = -1;
  m_buttonsStarted = true;
  ApplyButtonRules();
}

void CSelectorAssignmentsLogic::OnRightRowClicked(int row) {
  if (row == -1 || row != m_currentRight) return;
  SelectRight(-1);
}

void CSelectorAssignmentsLogic::SelectRight(int row) {
  // The row is recorded before the view is told, so a deselect notice for the old row no longer
  // matches.
  m_currentRight = row;
  m_buttonsStarted = true;
  m_view.SelectRightRow(row);
  ApplyButtonRules();
}

void CSelectorAssignmentsLogic::OnButton(int id) {
  if (m_state != LoadState::Loaded) return;
  switch (id) {
    case kSplitTalkListen: InsertEntry(m_currentLabel, kSelectorTalkListen); break;
    case kTalkOnly: InsertEntry(m_currentLabel, kSelectorTalk); break;
    case kListenOnly: InsertEntry(m_currentLabel, kSelectorListen); break;
    case kSpacer: InsertEntry(-1, kLayoutSpacer); break;
    case kRowBreak: InsertEntry(-1, kLayoutRowBreak); break;
    case kPageBreak: InsertEntry(-1, kLayoutPageBreak); break;
    case kCallNotification: InsertEntry(-1, kLayoutCallNotification); break;
    case kSplitScreen: InsertRow({true, {}}, false); break;
    case kRemove: Remove(); break;
    case kClear: Clear(); break;
    case kLatchable: ToggleCurrent(kEntryLatchDisable); break;
    case kIfb: ToggleCurrent(kEntryIfbDestination); break;
    case kIso: ToggleCurrent(kEntryIsoDestination); break;
    case kSpeakerDim: ToggleCurrent(kEntryNoSpeakerDim); break;
    case kAlwaysOn:
      if (m_right.CycleAlwaysOn(m_currentRight)) ShowRightRow(m_currentRight);
      break;
    case kHotKey: EditHotKey(); break;
    case kDuplicate: Duplicate(); break;
    default: break;
  }
}

void CSelectorAssignmentsLogic::InsertEntry(std::int16_t labelId, std::uint8_t type) {
  CSelectorRightList::Row row;
  row.entry.labelId = labelId;
  row.entry.type = type;
  const bool labelEntry = labelId != -1;
  // New talking entries on a panel take the latch default from the check box as it stands now;
  // existing entries are not touched.
  if (labelEntry && type != kSelectorListen && IsPanel() && m_view.LatchDisableCheck())
    row.entry.flags = kEntryLatchDisable;
  InsertRow(row, labelEntry);
}

void CSelectorAssignmentsLogic::InsertRow(const CSelectorRightList::Row& row, bool labelEntry) {
  if (labelEntry && m_currentLabel == -1) return;
  // The row goes in before the current one, or at the end without one. With row 2 current, the new
  // row becomes 2 and the old one 3, which stays selected, so a second insert lands at 3, after
  // the first.
  const int position = m_currentRight >= 0 ? m_currentRight : m_right.Count();
  if (!m_right.Insert(position, row)) {
    if (!row.marker) m_view.ShowMessage(kTooManySelectorsText);
    return;
  }
  m_view.InsertRightRow(position, m_right.RowTexts(position, m_store));
  m_view.SetRightWidths(m_right);
  // The left selection steps to the next label, so repeated presses insert successive labels; on
  // the last label it stays.
  if (labelEntry && m_currentLeft >= 0 && m_currentLeft + 1 < m_left.Count()) {
    m_view.MoveLeftSelection(m_currentLeft, m_currentLeft + 1);
    OnLeftRowActivated(m_currentLeft + 1);
  }
  // The same row stays current, so further entries go in before it in the order inserted.
  if (m_currentRight >= 0) SelectRight(position + 1);
  else ApplyButtonRules();
}

void CSelectorAssignmentsLogic::Remove() {
  if (!m_right.Remove(m_currentRight)) return;
  m_view.DeleteRightRow(m_currentRight);
  // The row after the removed one becomes current. Removing row 3 of 4 (counted from 0) leaves 3
  // rows, and min(3, 2) selects the new last row 2.
  SelectRight(m_right.Count() == 0 ? -1 : std::min(m_currentRight, m_right.Count() - 1));
}

void CSelectorAssignmentsLogic::Clear() {
  m_right.Clear();
  m_view.DeleteAllRightRows();
  m_currentRight = -1;
  ApplyButtonRules();
}

// The current row moves one down, so repeated presses walk the list.
void CSelectorAssignmentsLogic::ToggleCurrent(std::uint8_t flag) {
  if (!m_right.ToggleFlag(m_currentRight, flag)) return;
  ShowRightRow(m_currentRight);
  // On the last row the selection stays, so a second press toggles the same entry again.
  if (m_currentRight + 1 < m_right.Count()) SelectRight(m_currentRight + 1);
}

void CSelectorAssignmentsLogic::EditHotKey() {
  if (m_currentRight < 0 || m_currentRight >= m_right.Count() || m_right.At(m_currentRight).marker) return;
  std::uint16_t hotkey = m_right.At(m_currentRight).entry.hotkey;
  if (!m_view.RunHotKeyDialog(hotkey)) return;
  if (m_right.SetHotKey(m_currentRight, hotkey)) ShowRightRow(m_currentRight);
}

void CSelectorAssignmentsLogic::Duplicate() {
  std::int16_t source = -1;
  if (m_currentLabel == -1 || !m_store.IsPanelClient(m_currentLabel) || !m_store.GetLabelNumber(m_currentLabel, source))
    return;
  // Clear runs its button rules while the state is still Loaded; Ask then changes the state, so
  // the rules are applied a second time. The reply replaces m_loaded whole, so the other panel's
  // header settings come along with its entries.
  Clear();
  Ask(source, LoadState::DuplicateAsked);
  ApplyButtonRules();
}

void CSelectorAssignmentsLogic::OnOk() {
  if (m_ended) return;
  if (m_state != LoadState::Loaded) return OnCancel();  // nothing loaded to send back
  // A bad count keeps the dialog open for correction: nothing is stored or sent.
  std::int16_t perRow = 0;
  if (IsPanel() && !ParsePerRow(m_view.PerRowText(), perRow)) {
    m_view.ShowMessage(kSelectorsPerRowText);
    return m_view.FocusPerRow();
  }
  std::size_t size = 0;
  tagSelectorAssignments* block = m_store.GetSelectorBlock(m_client, size);
  if (block == nullptr) return OnCancel();
  // The loaded header goes in first and the dialog's fields over it; the other way round would
  // lose the edits. Header fields the dialog does not show go back as loaded.
  std::memcpy(block, &m_loaded, kSelectorHeaderBytes);
  if (IsPanel()) {
    block->selectorsPerRow = perRow;
    // Only the latch default bit follows the check box; the other flag bits keep their loaded
    // values.
    block->flags = static_cast<std::uint8_t>((block->flags & ~kDefaultSelectorAssignmentsToLatchDisable) |
                                             (m_view.LatchDisableCheck() ? kDefaultSelectorAssignmentsToLatchDisable : 0));
  } else {
    const int event = m_view.ActivationSelection();
    if (event >= 0) block->activationEvent = static_cast<std::uint8_t>(event);
    block->activationLabel = -1;
  }
  m_right.Build(*block);
  // The size is computed again after Build, since the number of entries may have changed.
  size = SelectorAssignmentsUsedSize(*block);
  (void)m_session.Send(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, static_cast<std::uint16_t>(m_client), block,
                       static_cast<std::uint32_t>(size));
  // Set before EndDialog, so a later link timer tick or cancel finds the dialog ended and does
  // nothing.
  m_ended = true;
  m_session.CancelRequests(this);
  m_view.EndDialog(true);
}

void CSelectorAssignmentsLogic::OnCancel() {
  if (m_ended) return;
  m_ended = true;
  m_session.CancelRequests(this);
  m_view.EndDialog(false);
}

}  // namespace orun
