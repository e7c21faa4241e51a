/*
 * Turns the session's notifications into latches, blinks and highlights on the selector keys.
 * OnNotification unpacks label and state from one 32-bit value and hands them to a handler, which
 * walks the matching selectors with NextSelector. Call and voice states are also kept in two bit
 * sets indexed by label, so that they can be shown again after a refresh or an edit mode.
 * Assignment and configuration changes go on to m_selectors, with the edit-mode work done before
 * or after it.
 */
#include "deskset/CPanelNotifications.h"

#include "client/CClientConfigurationData.h"
#include "common/records/CLabelList.h"
#include "common/records/ClientOptionsRecord.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/CPanelSelectors.h"
#include "deskset/CSelectorBlinker.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/IPanelEditModes.h"
#include "deskset/ISelectorSession.h"
#include "deskset/ISelectorWindow.h"
#include "deskset/IWindowAttention.h"
#include "deskset/PanelEditMode.h"
#include "deskset/SelectorLabel.h"

namespace orun {
namespace {

using namespace panel;

constexpr std::uint32_t kTalkPart = 1;  // LatchOn/LatchOff bits of the talk part

// The notification's label: 16 bits, sign-extended as the session posts it.
int LabelOf(std::uint32_t word) { return static_cast<std::int16_t>(word & 0xFFFFu); }

// Key indexes start with the 25 function keys, so selector 3 is key 28.
int KeyOf(int selector) { return CPanelKeyView::kFunctionKeys + selector; }

tagClientOptions ClientOptions(const CClientConfigurationData& tables, int client) {
  // Starts zeroed, so every flag tests as off if the read fills in nothing.
  tagClientOptions slot{};
  (void)tables.GetClientOptionsRecord(client, slot);
  return slot;
}

}  // namespace

CPanelNotifications::CPanelNotifications(const PanelNotificationsParts& parts)
    : m_selectors(parts.selectors),
      m_keys(parts.keys),
      m_window(parts.window),
      m_editModes(parts.editModes),
      m_blinker(parts.blinker),
      m_tables(parts.tables),
      m_session(parts.session),
      m_callNotified(kMaxLabels),
      m_voiceActive(kMaxLabels) {}

void CPanelNotifications::OnNotification(int id, std::int32_t value) {
  // Unsigned, so that the shifts below bring in zeros even when the top bit is set.
  const auto word = static_cast<std::uint32_t>(value);
  switch (id) {
    case kCallNotificationOn: OnCallNotification(LabelOf(word), true); return;
    case kCallNotificationOff: OnCallNotification(LabelOf(word), false); return;
    // Bits 0-15 hold the label, 16-23 the status and 24 the on state: 0x01022710 is label 10000,
    // status 2, on.
    case kSelectorStatus: OnSelectorStatus(LabelOf(word), word >> 16 & 0xFFu, (word >> 24 & 1u) != 0); return;
    case kRemoteTalkRelease: OnRemoteTalkRelease(LabelOf(word)); return;
    // Any nonzero upper half means active: 0x00012710 is label 10000 active, 0x00002710 the same
    // label silent.
    case kVoiceActivity: OnVoiceActivity(LabelOf(word), (word >> 16) != 0); return;
    case kSelectorAssignments: OnNewAssignments(value); return;
    case kConfigurationChange: OnConfigurationChanged(value); return;
    case kPartyLineMembership: m_selectors.OnNotification(id, value); return;  // the edit modes'
    default: return;
  }
}

bool CPanelNotifications::IsCallNotified(int labelId) const {
  const int index = LabelSetIndex(labelId);
  // A label without a place in the set has a negative index and reads as not notified; the check
  // also keeps that index away from the bit test.
  return index >= 0 && m_callNotified.TestBit(static_cast<std::uint16_t>(index));
}

bool CPanelNotifications::IsVoiceActive(int labelId) const {
  const int index = LabelSetIndex(labelId);
  return index >= 0 && m_voiceActive.TestBit(static_cast<std::uint16_t>(index));
}

// --- Matching selectors and options ---------------------------------------------------

int CPanelNotifications::NextSelector(int labelId, std::uint8_t mask, int after) const {
  const SelectorRange range = m_selectors.ShownRange();
  // An empty range ends the callers' loops before their first step.
  if (range.first >= range.end) return -1;
  // Raises a start below the window's range to just before its first selector: with selectors 100
  // to 199 shown, -1 becomes 99 and the search ends at 199.
  const int start = after < range.first ? range.first - 1 : after;
  return m_tables.FindNextSelectorForLabel(m_session.GetClientIndex(), labelId, mask, start, range.end - 1);
}

bool CPanelNotifications::Flag2(std::uint8_t bit) const {
  // The record is read on each call, so a changed option counts from the next notification on.
  return (ClientOptions(m_tables, m_session.GetClientIndex()).panel.flags2 & bit) != 0;
}

bool CPanelNotifications::Flag6(std::uint8_t bit) const {
  return (ClientOptions(m_tables, m_session.GetClientIndex()).panel.flags6 & bit) != 0;
}

bool CPanelNotifications::HasListenOnlyName(int labelId) const {
  return m_tables.ReadLabels([labelId](const CLabelList& labels) {
    return !labels.GetLabelText(labelId, kLabelTextListenOnly, false).empty();
  });
}

void CPanelNotifications::DrawAttention(bool raise) {
  if (m_attention == nullptr) return;
  // The two actions are alternatives: a minimized window gets the posted restore command, whatever
  // raise says, and no BringForward.
  if (m_attention->IsWindowMinimized()) {
    m_window.PostCommand(kRestore, 0);
  } else if (raise) {
    m_attention->BringForward();
  }
}

// --- Call notifications -----------------------------------------------------------------

void CPanelNotifications::OnCallNotification(int labelId, bool on) {
  const int index = LabelSetIndex(labelId);
  if (index < 0) return;
  // Recorded before any selector is looked up, so a call for a label that is on no key now can
  // still be applied when an edit mode ends.
  m_callNotified.SetBitValue(static_cast<std::uint16_t>(index), on);
  if (on) {
    ApplyCallNotification(labelId);
    return;
  }
  // Counterpart of the latch in ApplyCallNotification. The companion leaves the talk alone in both
  // places, so only the main window acts on it.
  if (!m_window.IsCompanion() && Flag6(kActivateTalkSelectorOnCallNotification)) {
    const int first = NextSelector(labelId, kTalkMask, -1);
    if (first >= 0) m_keys.LatchOff(KeyOf(first), kTalkPart);
  }
  for (int s = NextSelector(labelId, kTalkMask, -1); s >= 0; s = NextSelector(labelId, kTalkMask, s)) {
    m_blinker.StopBlink(s);
  }
}

void CPanelNotifications::ApplyCallNotification(int labelId) {
  const int first = NextSelector(labelId, kTalkMask, -1);
  if (first < 0) return;
  // The talk follows through the key road when the posted press arrives, so
  // the first selector blinks with the others until then.
  if (!m_window.IsCompanion() && Flag6(kActivateTalkSelectorOnCallNotification)) m_keys.LatchOn(KeyOf(first), kTalkPart);
  const bool pageSwitch = Flag2(kAutomaticPageSwitchOnCallNotification);
  const CSelectorKeyRoad& road = m_selectors.Road();
  for (int s = first; s >= 0; s = NextSelector(labelId, kTalkMask, s)) {
    // A selector already talking to the caller needs neither attention nor a blink.
    if (road.IsTalkOn(s)) continue;
    DrawAttention(true);
    // Tested anew for each selector, because revealing an earlier match may have turned the page.
    if (pageSwitch && !m_keys.Key(KeyOf(s)).IsShown()) {
      m_keys.Layout(CPanelKeyView::kSelectorArea, KeyOf(s), -1);
      m_window.RefreshFunctionKeys();
    }
    m_blinker.Blink(s, kCallNotificationBlink);
  }
}

// --- Selector status and remote talk release ------------------------------------------

void CPanelNotifications::OnSelectorStatus(int labelId, std::uint32_t status, bool on) {
  if (LabelSetIndex(labelId) < 0) return;
  const std::optional<BlinkTiming> blink = SelectorStatusBlink(status);
  // A status without a blink timing is dropped before the on state is looked at, so its off form
  // stops no blink either.
  if (!blink) return;
  const CSelectorKeyRoad& road = m_selectors.Road();
  for (int s = NextSelector(labelId, kAnyMask, -1); s >= 0; s = NextSelector(labelId, kAnyMask, s)) {
    // Off stops the blink whatever the talk state, which may have changed since the blink began.
    if (!on) {
      m_blinker.StopBlink(s);
      continue;
    }
    // Statuses 0 and 1 ask for a selector not talking yet, 2 for one in use.
    const bool inUse = road.IsTalkOn(s) || (status == 2 && road.IsListenOn(s));
    // Status 2 on a listening selector compares true with true and blinks; status 0 on a talking
    // one compares true with false and is skipped.
    if (inUse != (status == 2)) continue;
    DrawAttention(false);
    m_blinker.Blink(s, *blink);
  }
}

void CPanelNotifications::OnRemoteTalkRelease(int labelId) {
  if (LabelSetIndex(labelId) < 0) return;
  const CSelectorKeyRoad& road = m_selectors.Road();
  for (int s = NextSelector(labelId, kTalkMask, -1); s >= 0; s = NextSelector(labelId, kTalkMask, s)) {
    // Names the talk part only, so the listen part of a talk-listen selector is not asked to
    // change.
    if (road.IsTalkOn(s)) m_keys.LatchOff(KeyOf(s), kTalkPart);
  }
}

// --- Voice activity -------------------------------------------------------------------------

void CPanelNotifications::OnVoiceActivity(int labelId, bool active) {
  const int index = LabelSetIndex(labelId);
  if (index < 0) return;
  m_voiceActive.SetBitValue(static_cast<std::uint16_t>(index), active);
  // Outside mode 0 only the set changes; ShowVoiceActivity draws the highlights from it later.
  if (m_window.Mode() == 0) HighlightVoiceActivity(labelId, active);
}

void CPanelNotifications::HighlightVoiceActivity(int labelId, bool on) {
  const bool listensOnly =
      Flag2(kShowVoiceActivityIndicationOnListensOnly) || HasListenOnlyName(labelId);
  // The listen mask leaves out pure talk selectors, while talk-listen ones still match.
  const std::uint8_t mask = listensOnly ? kListenMask : kAnyMask;
  for (int s = NextSelector(labelId, mask, -1); s >= 0; s = NextSelector(labelId, mask, s)) {
    m_keys.SetHighlight(KeyOf(s), on);
  }
}

void CPanelNotifications::ShowVoiceActivity() {
  // Bit i stands for label kFirstLabelId + i. This pass only adds highlights and clears none.
  for (std::uint16_t i = m_voiceActive.FindSetBitFrom(0); i != CBitSet::kNone; i = m_voiceActive.FindSetBitFrom(i + 1)) {
    HighlightVoiceActivity(kFirstLabelId + i, true);
  }
}

void CPanelNotifications::OnEditModeEnded() {
  ShowVoiceActivity();
  for (std::uint16_t i = m_callNotified.FindSetBitFrom(0); i != CBitSet::kNone;
       i = m_callNotified.FindSetBitFrom(i + 1)) {
    // Repeats the whole effect of an arriving call, so besides blinking it may latch the talk and
    // turn the page again.
    ApplyCallNotification(kFirstLabelId + i);
  }
}

// --- New assignments and configuration changes ----------------------------------------

void CPanelNotifications::OnNewAssignments(std::int32_t value) {
  const int mode = m_window.Mode();
  // Party-line editing ends before the new assignments reach the selectors, so that the keys are
  // not rebuilt underneath it.
  if (!m_window.IsCompanion() && IsPartyLineMode(mode)) {
    m_editModes.LeavePartyLineEditing();
    m_keys.SetFunctionKeyState(kFacePartyLineIdle, true, true, 0);
  }
  m_selectors.OnNotification(kSelectorAssignments, value);
}

void CPanelNotifications::OnConfigurationChanged(std::int32_t value) {
  m_selectors.OnNotification(kConfigurationChange, value);
  // Read after the selectors have handled the change, so the decision rests on the mode that holds
  // then, and the edit mode is entered again on keys that are already up to date.
  const int mode = m_window.Mode();
  if (IsAssignmentMode(mode) || IsRelocationMode(mode)) m_editModes.ReenterEditMode();
}

}  // namespace orun
