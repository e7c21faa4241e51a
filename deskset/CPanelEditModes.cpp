/*
 * Runs the panel's editing as one state machine in m_mode: 0 is idle, 1 and 2 party-line editing,
 * 3 and 4 assignment, 5 and 6 relocation, where the even number means a first key has been chosen.
 * OnCommand routes the mode keys and selector presses, Enter and Leave do what the modes share,
 * and m_partyLine and m_relocation carry out the edits. Other commands go to m_commands, which
 * reaches the session and the keys through the host methods at the end.
 */
#include "deskset/CPanelEditModes.h"

#include "client/CClientConfigurationData.h"
#include "common/log/Trace.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/IEditModeSession.h"
#include "deskset/IEditModeWindow.h"
#include "deskset/ISelectorSession.h"
#include "deskset/PanelEditMode.h"

namespace orun {
namespace {

using namespace panel;

constexpr std::uint32_t kSelectorMask = 0xFFFF;  // a selector command's low 16 bits
constexpr int kFirstSelectorKey = CPanelKeyView::kFunctionKeys;

}  // namespace

CPanelEditModes::CPanelEditModes(const PanelEditModesParts& parts)
    : m_keys(parts.keys),
      m_tables(parts.tables),
      m_session(parts.session),
      m_editSession(parts.editSession),
      m_window(parts.window),
      m_partyLine(parts.keys, parts.tables, parts.session, parts.editSession),
      m_relocation(parts.keys, parts.tables, parts.session),
      m_commands(parts.tables, *this) {}

// --- Commands ----------------------------------------------------------------------------

bool CPanelEditModes::OnCommand(int id, std::uint32_t value) {
  switch (id) {
    case kSelectorKey:
      // The command counts as handled in mode 0 too, where the press has no effect here. The mask
      // drops the upper bits, so a value of 0x10005 means selector 5.
      if (m_mode != 0) OnSelectorPress(static_cast<int>(value & kSelectorMask));
      return true;
    case kPartyLineEditing: OnPartyLineKey(); return true;
    case kSelectorAssignmentMode: OnAssignmentKey(); return true;
    case kSelectorRelocationMode: OnRelocationKey(); return true;
    case kPartyLineMembership:
      // Only mode 2 has a chosen party line for the membership to apply to.
      if (m_mode == 2) m_partyLine.OnMembership();
      m_window.KeysChanged();
      return true;
    case kRevealHiddenSelectors: Reveal(); return true;
    case kDialPadFromMenu:
    case kDialPadFromKey: ToggleDialPad(); return true;
    case kDial: Dial(); return true;
    default: return m_commands.OnCommand(id, ContextSelector());
  }
}

// Selector keys follow the function keys, so the first selector key gives 0 and a function key
// gives -1.
int CPanelEditModes::ContextSelector() const {
  const int key = m_window.ContextKey();
  return key >= kFirstSelectorKey ? key - kFirstSelectorKey : -1;
}

void CPanelEditModes::StepSelectorVolume(int k, int step) {
  if (k >= kFirstSelectorKey) (void)m_commands.StepSelectorVolume(k - kFirstSelectorKey, static_cast<std::int16_t>(step));
}

SelectorMenuEntries CPanelEditModes::MenuFor(int k, bool keyDisabled) const {
  return m_commands.MenuFor(k >= kFirstSelectorKey ? k - kFirstSelectorKey : -1, keyDisabled);
}

// --- The mode keys ---------------------------------------------------------------------------

void CPanelEditModes::OnPartyLineKey() {
  // Leaving a placement mode sets m_mode to 0, so the key pressed in mode 4 closes the assignment
  // and then enters mode 1 through case 0.
  LeavePlacementFor();
  switch (m_mode) {
    case 0: EnterPartyLineEditing(); break;
    case 2:
      // A press in mode 2 sends the edit before leaving; in mode 1 no line is chosen yet, so there
      // is nothing to send.
      m_partyLine.SendUpdate();
      LeavePartyLineEditing();
      break;
    default: LeavePartyLineEditing(); break;
  }
}

void CPanelEditModes::OnAssignmentKey() {
  LeavePartyLineEditingFor(true);
  if (IsRelocationMode(m_mode)) LeaveRelocation();
  // Once the other modes have been left, m_mode can only be 0, 3 or 4, so the key acts as a
  // switch.
  if (m_mode == 0) {
    EnterAssignment();
  } else {
    LeaveAssignment();
  }
}

void CPanelEditModes::OnRelocationKey() {
  LeavePartyLineEditingFor(true);
  if (IsAssignmentMode(m_mode)) LeaveAssignment();
  // Likewise only 0, 5 or 6 remain here.
  if (m_mode == 0) {
    EnterRelocation();
  } else {
    LeaveRelocation();
  }
}

void CPanelEditModes::LeavePartyLineEditingFor(bool refresh) {
  if (!IsPartyLineMode(m_mode)) return;
  LeavePartyLineEditing();
  if (refresh) m_window.RefreshPanel();
}

void CPanelEditModes::LeavePlacementFor() {
  if (IsAssignmentMode(m_mode)) LeaveAssignment();
  if (IsRelocationMode(m_mode)) LeaveRelocation();
}

// --- Entering and leaving ------------------------------------------------------------------

void CPanelEditModes::Enter(int mode) {
  // Done only when coming from idle. Entering again, such as from 4 back to 3 after a move, finds
  // the keys already passive; saving that would mark them all as passive of their own, and Leave
  // would release none.
  if (m_mode == 0) {
    // Keys that are passive of their own (always-on) stay so afterwards.
    const int count = m_keys.SelectorCount();
    for (int s = 0; s < count; ++s) {
      CSkinButton& key = m_keys.Key(kFirstSelectorKey + s);
      m_passiveBefore[static_cast<std::size_t>(s)] = key.IsPassive();
      key.SetPassive();
      m_keys.SetHighlight(kFirstSelectorKey + s, false);
    }
  }
  m_mode = mode;
  RestartTimeout();
  m_window.KeysChanged();
}

void CPanelEditModes::Leave(int idleFace) {
  m_window.StopTimer(kEditTimeoutTimer);
  const int count = m_keys.SelectorCount();
  for (int s = 0; s < count; ++s) {
    if (!m_passiveBefore[static_cast<std::size_t>(s)]) m_keys.Key(kFirstSelectorKey + s).ClearPassive();
  }
  m_passiveBefore.reset();
  m_keys.SetFunctionKeyState(idleFace, true, true, 0);
  // Set before the window calls below, so that whatever they ask about the mode finds it idle.
  m_mode = 0;
  m_window.ShowVoiceActivity();
  m_window.ApplyCallNotifications();
  m_window.KeysChanged();
}

void CPanelEditModes::RestartTimeout() { m_window.StartTimer(kEditTimeoutTimer, kEditTimeoutMs); }

void CPanelEditModes::EnterPartyLineEditing() {
  Enter(1);
  m_window.StartTimer(kPartyLineBlinkTimer, kPartyLineBlinkMs);
}

void CPanelEditModes::LeavePartyLineEditing() {
  // Makes a second call harmless: outside party-line editing it must not run Leave, which would
  // end another mode.
  if (!IsPartyLineMode(m_mode)) return;
  m_window.StopTimer(kPartyLineBlinkTimer);
  // The chosen key and the members' colours would otherwise stay as editing left them.
  m_partyLine.End();
  Leave(kFacePartyLineIdle);
}

void CPanelEditModes::EnterAssignment() {
  m_relocation.ClearSelection();
  // Also reached from within assignment, after a move or a deletion. If the dialog does not open,
  // a running assignment is left completely; from idle Enter has not run yet, so only the key's
  // face is put back.
  if (!m_editSession.ShowSelectorAssignmentDialog()) {
    TracePrint("Selector assignment: the dialog did not open");
    if (IsAssignmentMode(m_mode)) {
      LeaveAssignment();
    } else {
      m_keys.SetFunctionKeyState(kFaceSelectorAssignmentIdle, true, true, 0);
      m_window.KeysChanged();
    }
    return;
  }
  Enter(3);
}

void CPanelEditModes::LeaveAssignment() {
  m_relocation.ClearSelection();
  m_editSession.CloseSelectorAssignmentDialog();
  Leave(kFaceSelectorAssignmentIdle);
  // The refresh follows Leave, so the panel is rebuilt with the mode already idle.
  m_window.RefreshPanel();
}

void CPanelEditModes::EnterRelocation() {
  m_relocation.ClearSelection();
  Enter(5);
}

void CPanelEditModes::LeaveRelocation() {
  m_relocation.ClearSelection();
  Leave(kFaceRelocationIdle);
  m_window.RefreshPanel();
}

// Ends whichever mode is running. Party-line editing is left without the SendUpdate call that the
// mode key makes in mode 2. In idle only the timer is stopped.
void CPanelEditModes::OnEditTimeout() {
  if (IsPartyLineMode(m_mode)) {
    LeavePartyLineEditingFor(true);
  } else if (IsAssignmentMode(m_mode)) {
    LeaveAssignment();
  } else if (IsRelocationMode(m_mode)) {
    LeaveRelocation();
  } else {
    m_window.StopTimer(kEditTimeoutTimer);
  }
}

// Starts a placement mode over: the selection is dropped, so 4 becomes 3 and 6 becomes 5.
// Party-line editing and idle are left alone.
void CPanelEditModes::ReenterEditMode() {
  if (IsAssignmentMode(m_mode)) EnterAssignment();
  if (IsRelocationMode(m_mode)) EnterRelocation();
}

// --- Presses in a mode -----------------------------------------------------------------------

void CPanelEditModes::OnSelectorPress(int selector) {
  // The masked value can be as high as 65535, far beyond the selectors there are.
  if (selector < 0 || selector >= m_keys.SelectorCount()) return;
  if (IsPartyLineMode(m_mode)) {
    OnPartyLinePress(selector);
  } else {
    OnPlacementPress(selector);
  }
  m_window.KeysChanged();
}

void CPanelEditModes::OnPartyLinePress(int selector) {
  // Restarted first, so a press that is then ignored also extends the mode.
  RestartTimeout();
  const int partyLine = m_partyLine.PartyLineOf(selector);
  if (m_mode == 1) {
    // Editing has to start from a selector that has a party line; a negative index means it has
    // none, and mode 1 goes on waiting.
    if (partyLine < 0) return;
    m_partyLine.Choose(selector, partyLine);
    m_mode = 2;
    return;
  }
  // With a line chosen, a selector without a party line of its own is toggled, and mode 2
  // continues.
  if (partyLine < 0) {
    (void)m_partyLine.Toggle(selector);
    return;
  }
  // A party-line selector sends the current edit first. If it belongs to another line, that line
  // becomes the chosen one and the mode stays 2; the same line's key ends the editing.
  const bool another = partyLine != m_partyLine.ChosenPartyLine();
  m_partyLine.SendUpdate();
  if (another) {
    m_partyLine.Choose(selector, partyLine);
  } else {
    LeavePartyLineEditing();
  }
}

void CPanelEditModes::OnPlacementPress(int selector) {
  // The first press picks the selector and moves 3 to 4 or 5 to 6; the second press names the
  // place it goes to.
  if (m_mode == 3 || m_mode == 5) {
    m_relocation.Select(selector);
    m_mode += 1;
    RestartTimeout();
    return;
  }
  (void)m_relocation.MoveSelectedTo(selector);
  AfterMove();
}

void CPanelEditModes::OnEmptyClick(int x, int y) {
  // Without a picked selector a click beside the keys has nothing to move.
  if (m_mode != 4 && m_mode != 6) return;
  if (!m_keys.IsInBottomBar({x, y})) {
    (void)m_relocation.MoveSelectedToEnd();
    AfterMove();
  } else if (m_mode == 4) {
    // Dropped on the bar: the selector goes, and the keys follow as for new assignments.
    if (m_relocation.DeleteSelected()) m_editSession.PostNewSelectorAssignments();
    EnterAssignment();
  } else {
    // On the bar relocation deletes nothing: entering again drops the selection and returns from 6
    // to 5.
    EnterRelocation();
  }
  m_window.KeysChanged();
}

void CPanelEditModes::AfterMove() {
  // Entering again clears the selection and goes back to the first step, so several selectors can
  // be moved one after another without pressing the mode key.
  if (m_mode == 4) {
    EnterAssignment();
  } else {
    EnterRelocation();
  }
  m_window.RefreshPanel();
  m_window.ApplyCallNotifications();
}

// --- Reveal ----------------------------------------------------------------------------------------

void CPanelEditModes::Reveal() {
  const int own = m_session.GetClientIndex();
  bool hidden = false;
  if (!m_tables.GetDisplayOption(own, CClientConfigurationData::DisplayOption::HideDisabledSelectors, hidden)) return;
  // This is also the option's next value: while hiding is on, hidden is true, so false is written
  // and hiding goes off.
  const bool revealed = !hidden;
  TracePrint("IDM_REVEAL_INACTIVE_SELECTORS_BUTTON: m_bRevealInactiveSelectorsButtonState: %d", revealed ? 1 : 0);
  // The state flips; the option is its opposite.
  (void)m_tables.SetDisplayOption(own, CClientConfigurationData::DisplayOption::HideDisabledSelectors, revealed);
  m_window.RefreshPanel();
  m_window.PostToCompanion(kConfigurationChange, 0);
  tagClientOptions options{};
  // Read after the option was written, so that the record sent carries the new value.
  const std::size_t size = m_tables.GetClientOptionsRecord(own, options);
  (void)m_session.QueueRequest(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, 0, options.bytes,
                               static_cast<std::uint32_t>(size));
  m_window.KeysChanged();
}

// --- Dial pad ----------------------------------------------------------------------------------------

void CPanelEditModes::ToggleDialPad() {
  // Noted now because Dial runs later, when the context key may be another one. It is -1 when the
  // pad is not opened from a selector.
  m_dialSelector = ContextSelector();
  if (m_window.IsDialPadOpen()) {
    m_window.DestroyDialPad();
    return;
  }
  m_window.OpenDialPad(m_dialText);
}

void CPanelEditModes::Dial() {
  (void)m_commands.Dial(m_dialSelector, m_dialText);
  // The pad closes whatever the result of the dialling.
  m_window.DestroyDialPad();
}

// --- ISelectorCommandHost ------------------------------------------------------------------------

int CPanelEditModes::OwnClientIndex() const { return m_session.GetClientIndex(); }

bool CPanelEditModes::QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  return m_session.QueueRequest(id, parameter, payload, length);
}

void CPanelEditModes::LatchOnSelector(int selector, std::uint32_t bits) {
  // The index comes from m_commands and may be -1 or lie beyond the keys the panel has; such a
  // selector is ignored.
  if (selector >= 0 && selector < m_keys.SelectorCount()) m_keys.LatchOn(kFirstSelectorKey + selector, bits);
}

}  // namespace orun
