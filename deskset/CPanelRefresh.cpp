/*
 * Rebuilds a window's selector keys from the configuration tables and puts their talk and listen
 * states back. Run reads the options once, sends each assignment in the window's range through
 * RefreshSelector, retires the keys past the range, then lays out the view and lets the companion
 * window follow the split position. The restore bits belong to the session: a selector that
 * latches takes its bit, and bits left over are answered with off requests. That order matters,
 * since a bit sent too early could no longer restore a key.
 */
#include "deskset/CPanelRefresh.h"

#include <cstdio>
#include <string>
#include <utility>

#include "client/CClientConfigurationData.h"
#include "client/CPanelBitSets.h"
#include "common/base/CSoftwareVersion.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "deskset/IHotKeyHook.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/ISelectorSession.h"
#include "deskset/ISelectorWindow.h"
#include "deskset/IVideoService.h"
#include "deskset/SelectorInfoWord.h"
#include "deskset/SelectorLabel.h"
#include "deskset/SkinKeyTypes.h"

namespace orun {

namespace {

constexpr int kNameKey = 24;
constexpr int kVolumeKey = 10;
constexpr const char* kCompanionError = "CDesksetDlg::OnInitDialog: Error creating Split Screen dialog";
// Layout entries before this server version are all spacers.
constexpr std::uint16_t kLayoutEntryVersion[] = {4, 0, 0, 125};
// A selector volume step is 6 dB.
constexpr int kGainStepDb = 6;
// LatchOn bits: the only part of a one-part key, the right (talk) part of a
// split key; the left (listen) part of a split key.
constexpr std::uint32_t kLatchSinglePartOrRight = 1;
constexpr std::uint32_t kLatchLeftOfSplit = 2;
// Requests for restore bits that no selector took: 5001 for talk, 5003 for listen.
constexpr std::uint16_t kTalkOffId = 5001;
constexpr std::uint16_t kListenOffId = 5003;
// The system connection set holds category x 32 + index.
constexpr int kSystemsPerCategory = 32;

int KeyOf(int selector) { return CPanelKeyView::kFunctionKeys + selector; }

// Step 2 gives "+12 dB" and step -1 gives "-6 dB", the minus coming from the number itself; step 0
// leaves the legend empty. The longest 16-bit result, such as "-196608 dB", fits the buffer.
std::string GainText(std::int16_t step) {
  if (step == 0) return {};
  char text[16];
  std::snprintf(text, sizeof text, step < 0 ? "%d dB" : "+%d dB", step * kGainStepDb);
  return text;
}

}  // namespace

CPanelRefresh::CPanelRefresh(CPanelKeyView& view, ISelectorWindow& window, ISelectorSession& session,
                             const CClientConfigurationData& tables, IVideoService& video, IHotKeyHook& hotKeys,
                             PanelRefreshOptions options)
    : m_view(view),
      m_window(window),
      m_session(session),
      m_tables(tables),
      m_video(video),
      m_hotKeys(hotKeys),
      m_options(options) {}

SelectorRange CPanelRefresh::ShownRange() const {
  return ShownSelectorRange(m_tables.GetSelectorCount(0), m_tables.GetSplitScreenPosition(0), m_window.IsCompanion());
}

CPanelRefresh::Options CPanelRefresh::ReadOptions() const {
  Options options;
  const int client = m_session.GetClientIndex();
  tagClientOptions slot{};
  // Without a record the defaults of Options stand.
  if (m_tables.GetClientOptionsRecord(client, slot) != 0) {
    options.hideLegends = slot.panel.hideSelectorLegends != 0;
    options.hideDisabled = slot.panel.hideDisabledSelectors != 0;
    options.centreZone = (slot.panel.flags6 & kSplitSelectorCenterZone) != 0;
    options.administrator = slot.panel.administratorPrivileges != 0;
  }
  (void)m_tables.GetButtonEnable(client, 0, options.colours);
  const int mode = m_window.Mode();
  // In modes 3 and 4 the refresh latches and deactivates keys without notifying.
  options.notify = mode != 3 && mode != 4;
  CSoftwareVersion server;
  server.SetPacked(m_session.GetServerVersion());
  options.layoutEntries = !server.IsOlderThan(kLayoutEntryVersion[0], kLayoutEntryVersion[1], kLayoutEntryVersion[2],
                                              kLayoutEntryVersion[3]);
  return options;
}

void CPanelRefresh::Run() {
  // The selectors register their hot keys again below, so the old ones go first. The companion
  // skips this, or its refresh would drop what the main window had registered.
  if (!m_window.IsCompanion()) m_hotKeys.Clear();
  const Options options = ReadOptions();
  tagSelectorAssignments block{};
  (void)m_tables.GetSelectorAssignmentsRecord(0, block);
  const SelectorRange shown = ShownRange();
  for (int selector = shown.first; selector < shown.end; ++selector) {
    RefreshSelector(selector, block.entries[selector], options);
  }
  // Keys past the range (fewer assignments, a new split-screen position)
  // would go on showing and talking to their old labels.
  for (int selector = shown.end; selector < m_view.SelectorCount(); ++selector) {
    m_view.DeactivateKey(KeyOf(selector), options.notify);
    m_view.Key(KeyOf(selector)).MarkHidden();
  }
  // A main window with a companion leaves the remaining bits alone, because the companion's
  // selectors may still take some of them.
  if (m_window.IsCompanion() || !m_window.HasCompanion()) SendLeftRestores();
  LayOut();
  if (!m_window.IsCompanion()) FollowSplitScreen();
  m_window.RefreshFunctionKeys();
  // Comes last, so the highlights go onto keys whose label and type are already current.
  if (m_window.Mode() == 0) m_window.ShowVoiceActivity();
}

// Fills one key from its assignment. The early returns for layout entries and hidden keys also
// skip the hot key and the restore, so a waiting restore bit for such a label stays set for
// SendLeftRestores.
void CPanelRefresh::RefreshSelector(int selector, const tagSelectorAssignment& entry, const Options& options) {
  const int key = KeyOf(selector);
  if (entry.labelId == -1) {
    SetLayoutMarker(key, entry.type, options);
    return;
  }
  // The key may have been a spacer or a break before and would otherwise still be laid out as one.
  m_view.ClearMarker(key);
  const SelectorLabel label =
      ReadSelectorLabel(m_tables, entry.labelId, entry.type == kSelectorListen ? kLabelTextListenOnly : 0);
  const bool ownClient = label.IsLocalClient() && label.identity.number == m_session.GetClientIndex();
  // Hides a selector for this client itself, and a video source while no video is loaded.
  if (ownClient || (label.IsVideoSource() && !m_video.IsVideoLoaded())) {
    m_view.HideKey(key);
    return;
  }
  SetTexts(key, entry, label);
  if (options.colours) {
    m_view.Key(key).SetColours(label.textColour, label.backgroundColour);
  } else {
    // Written even without the colour option, so that colours from an earlier refresh do not stay
    // on the key.
    m_view.Key(key).SetColours(0, 0);
  }
  // The low byte is the virtual key and the rest is passed on beside it: 0x0241 registers key 0x41
  // with 2. A low byte of 0 means no hot key, whatever the upper part holds.
  const int virtualKey = entry.hotkey & 0xFF;
  if (virtualKey != 0) {
    m_hotKeys.Register(virtualKey, entry.hotkey >> 8, selector);
  }
  SetPicture(key, entry.type, label, options);
  SetOnline(key, label, options);
  SetLatching(key, entry.type, entry, label);
  // Must follow SetOnline, which can clear the hidden state that an invisible always-on selector
  // gets here.
  Restore(key, entry.labelId, entry, options);
}

void CPanelRefresh::SetLayoutMarker(int key, std::uint8_t type, const Options& options) {
  if (!options.layoutEntries) {
    m_view.SetSpacer(key);
    return;
  }
  switch (type) {
    case kLayoutRowBreak: m_view.SetRowBreak(key); break;
    case kLayoutPageBreak: m_view.SetPageBreak(key); break;
    // A spacer, and a layout entry of a kind the panel does not know takes
    // a spacer's place rather than keep the key's last content.
    default: m_view.SetSpacer(key); break;
  }
}

void CPanelRefresh::SetTexts(int key, const tagSelectorAssignment& entry, const SelectorLabel& label) {
  const bool noDim = (entry.flags & kEntryNoSpeakerDim) != 0;
  m_view.SetUserValue(key, SelectorInfoWord{entry.labelId, entry.type, noDim}.Pack());
  m_view.SetLegend(key, 0, "       " + label.text + "       ");
  // SetPicture writes these two only for some types and only when legends are wanted, so an "L" or
  // "T" from an earlier assignment is cleared first.
  m_view.SetLegend(key, 1, {});
  m_view.SetLegend(key, 2, {});
  // Stays 0 if the label has no gain to read, which gives an empty legend.
  std::int16_t step = 0;
  (void)m_tables.GetSelectorVolumeGain(entry.labelId, step);
  m_view.SetLegend(key, 3, GainText(step));
}

void CPanelRefresh::SetPicture(int key, std::uint8_t type, const SelectorLabel& label, const Options& options) {
  const bool legends = !options.hideLegends;
  // Decided before the type, so a video source gets one part and no "T" or "L".
  if (label.IsVideoSource()) {
    m_view.SetPictureAndParts(key, 5, 1);
    return;
  }
  switch (type) {
    case kSelectorTalk:
      m_view.SetPictureAndParts(key, 0, 1);
      if (legends) m_view.SetLegend(key, 2, "T");
      break;
    case kSelectorListen:
      m_view.SetPictureAndParts(key, 1, 1);
      if (legends) m_view.SetLegend(key, 1, "L");
      break;
    case kSelectorTalkListen:
      // The centre zone adds a third part between listen and talk.
      m_view.SetPictureAndParts(key, 2, options.centreZone ? 3 : 2);
      if (legends) {
        m_view.SetLegend(key, 1, "L");
        m_view.SetLegend(key, 2, "T");
      }
      break;
    default:
      break;
  }
}

bool CPanelRefresh::IsOnline(const SelectorLabel& label) const {
  CPanelBitSets& sets = m_session.BitSets();
  if (label.IsRemote()) {
    // Category 2 with index 5 is bit 2 x 32 + 5 = 69.
    const int bit = label.identity.category * kSystemsPerCategory + label.identity.systemIndex;
    return sets.TestBit(PanelBitSet::SystemConnectionState, bit);
  }
  if (label.IsLocalClient()) return sets.TestBit(PanelBitSet::ClientConnectionState, label.identity.number);
  // A label that is neither remote nor a local client has no connection bit and counts as online.
  return true;
}

void CPanelRefresh::SetOnline(int key, const SelectorLabel& label, const Options& options) {
  if (IsOnline(label)) {
    m_view.ActivateKey(key);
    return;
  }
  // These keys stay visible although disabled selectors are hidden: labels marked to show offline
  // and, for administrators, clients whose login is disabled.
  const bool stayShown = label.showWhenOffline || (options.administrator && label.loginDisabled);
  m_view.DeactivateKey(key, options.notify);
  // A key starts hidden until it is first activated: an offline key shown
  // disabled must leave that state too.
  if (options.hideDisabled && !stayShown) {
    m_view.Key(key).MarkHidden();
  } else {
    m_view.Key(key).ClearHidden();
  }
  m_view.Key(key).SetInactiveColours(label.loginDisabled ? kInactiveDisabledLoginColour : 0, kKeepColour);
}

void CPanelRefresh::SetLatching(int key, std::uint8_t type, const tagSelectorAssignment& entry,
                                const SelectorLabel& label) {
  const bool noLatch = label.latchDisable || (entry.flags & kEntryLatchDisable) != 0;
  CSkinButton& button = m_view.Key(key);
  // Both flags are written on each refresh, so a key that changes type does not keep the old one:
  // a talk selector may set index 0 and always clears index 1.
  button.SetNoLatch(0, noLatch && type == kSelectorTalk);
  button.SetNoLatch(1, noLatch && type == kSelectorTalkListen);
}

void CPanelRefresh::Restore(int key, std::int16_t labelId, const tagSelectorAssignment& entry,
                            const Options& options) {
  CPanelBitSets& sets = m_session.BitSets();
  const int index = LabelSetIndex(labelId);
  const bool visible = (entry.flags & kEntryAlwaysOnVisible) != 0;
  const bool invisible = (entry.flags & kEntryAlwaysOnInvisible) != 0;
  CSkinButton& button = m_view.Key(key);
  // Modes other than 0 make every key passive themselves.
  if (m_window.Mode() == 0) button.ClearPassive();
  const auto restore = [&](PanelBitSet set, std::uint32_t bits) {
    // An ordinary selector latches only if its restore bit is waiting; an always-on one latches on
    // every refresh.
    if (!sets.TestBit(set, index) && !visible && !invisible) return;
    m_view.LatchOn(key, bits, options.notify);
    // With the bit taken, another ordinary selector of the same label is not latched as well, and
    // SendLeftRestores sends no off request for it.
    sets.SetBit(set, index, false);
    if (visible || invisible) button.SetPassive();
    if (invisible) button.MarkHidden();
  };
  switch (entry.type) {
    case kSelectorListen:
      restore(PanelBitSet::ListenRestore, kLatchSinglePartOrRight);
      break;
    case kSelectorTalkListen:
      // On a split key each part answers to its own bit, listen with 2 and talk with 1, whereas a
      // listen-only key uses 1 for its single part.
      restore(PanelBitSet::ListenRestore, kLatchLeftOfSplit);
      restore(PanelBitSet::TalkRestore, kLatchSinglePartOrRight);
      break;
    case kSelectorTalk:
      restore(PanelBitSet::TalkRestore, kLatchSinglePartOrRight);
      break;
    default:
      break;
  }
}

void CPanelRefresh::SendLeftRestores() {
  CPanelBitSets& sets = m_session.BitSets();
  // Each remaining bit is a talk or listen that no refreshed selector took over, so the server is
  // told to end it.
  for (const auto& [set, id] : {std::pair{PanelBitSet::TalkRestore, kTalkOffId},
                                std::pair{PanelBitSet::ListenRestore, kListenOffId}}) {
    // Crossbar reads 16 bits of these.
    for (int index = sets.TakeNextSetBit(set, 0); index >= 0; index = sets.TakeNextSetBit(set, index + 1)) {
      // The index is turned back into a label id; the highest, 29999, still fits 16 bits.
      const auto labelId = static_cast<std::uint16_t>(kFirstLabelId + index);
      (void)m_session.QueueRequest(static_cast<MessageId>(id), 0, &labelId, sizeof labelId);
    }
  }
}

void CPanelRefresh::LayOut() {
  // Set before the Layout call below, which arranges the selectors by it.
  m_view.SetColumns(m_tables.GetSelectorsPerRow(0));
  if (m_window.IsCompanion()) {
    m_view.HideKey(kNameKey);
  } else {
    m_view.SetLegend(kNameKey, 0, m_session.GetOwnLabelText());
    m_view.ShowKey(kNameKey);
  }
  if (m_options.panelModel || m_options.noControls) {
    m_view.Key(kVolumeKey).SetInactive(true);
    m_view.HideKey(kVolumeKey);
  }
  m_view.Layout(CPanelKeyView::kAll, -1, -1);
}

void CPanelRefresh::FollowSplitScreen() {
  // A position of 0 or less means no split screen.
  const bool split = m_tables.GetSplitScreenPosition(0) > 0;
  if (split && !m_window.HasCompanion()) {
    // A failure is only reported; the next refresh tries again as long as the window still has no
    // companion.
    if (!m_window.CreateCompanion()) m_window.ShowErrorMessage(kCompanionError);
  } else if (!split && m_window.HasCompanion()) {
    m_window.DestroyCompanion();
  }
}

}  // namespace orun
