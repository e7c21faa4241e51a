/*
 * Runs a panel window from opening to destruction: it sets up the key view, turns keys, menu
 * choices, timers and session notifications into calls on the services, and keeps layout, master
 * volume and status line in step with the profile. One class serves the main window and its
 * companion; the main one owns the audio start, hot keys and logout, and forwards some
 * notifications to the other. Menu and key input mostly meets in OnCommand, which handles the
 * window's own commands and passes the rest to the notification handler or the edit modes.
 * OnInitDialog must succeed before the panel is used, and after OnDestroy commands and timer
 * starts are ignored.
 */
#include "deskset/CDesksetDlgLogic.h"

#include <algorithm>
#include <utility>

#include "client/CProfileSettings.h"
#include "common/base/DataFile.h"
#include "common/log/Trace.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/CSelectorBlinker.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/IPanelWindowSession.h"
#include "deskset/IUiTimerFactory.h"
#include "deskset/IVideoService.h"
#include "deskset/PanelImages.h"
#include "deskset/PanelShutDown.h"
#include "deskset/SkinKeyTypes.h"

namespace orun {
namespace {

using namespace panel;

// Function keys by index.
enum FunctionKey : int {
  // These indexes go to ShowKey and Key(). SetFunctionKeyState and GetFunctionKeyState take face
  // numbers (kFace...) instead, so the two sets must not be mixed. Indexes from
  // CPanelKeyView::kFunctionKeys upwards are selectors.
  kMinimizeKey = 0,
  kMaximizeKey = 1,
  kCloseKey = 2,
  kMicrophoneKey = 3,
  kSpeakerKey = 4,
  kConfigurationKey = 5,
  kOptionsKey = 6,
  kStatisticsKey = 7,
  kDisplayKey = 8,
  kLogoutKey = 9,
  kVolumeKey = 10,
  kSelectorVolumeUpKey = 21,
  kSelectorVolumeDownKey = 22,
  kDialPadKey = 23,
};

// Numbers for the session's PanelButton, which decides in OnPointerOver whether the bar offers the
// volume pair and the dial pad.
constexpr int kSelectorVolumeButton = 1;
constexpr int kDialPadButton = 2;
constexpr int kBarSlot = 2;  // the key view's picture of the bar under the keys
constexpr int kStatusLineHeight = 16;

constexpr int kPeriods[] = {50, 0, 100, 1000, 20, 100, 0, 20000, 0};  // 10000..10008; 0: one-shot

// A scheme name other than these two, an empty one included, gives the normal size of 100 percent.
int ScalePercent(const std::string& scheme) {
  if (scheme == "Medium") return 150;
  if (scheme == "Large") return 200;
  return 100;
}

}  // namespace

// The blinker and the video service are tested for null before use; the other services are called
// directly, so Completed() has to supply them.
CDesksetDlgLogic::CDesksetDlgLogic(DesksetDlgParts parts, DesksetDlgOptions options)
    : m_view(parts.view),
      m_keys(parts.keys),
      m_session(parts.session),
      m_profile(parts.profile),
      m_notifications(parts.notifications),
      m_power(parts.power),
      m_services(parts.services.Completed()),
      m_options(std::move(options)) {
  // The timers are created here but not started. Each callback holds this object's address and its
  // own id, so the timers must not fire once the object is gone; OnDestroy stops them.
  for (int i = 0; i < kTimerCount; ++i) {
    const int id = kBlinkTimer + i;
    m_periods[i] = kPeriods[i];
    m_timers[i] = parts.timers.CreateTimer([this, id] { OnTimer(id); });
  }
  if (IsMain()) m_services.hotKeys->Install(kHotKeyPress, kHotKeyRelease);
}

CDesksetDlgLogic::~CDesksetDlgLogic() = default;

// Returns false when the keys cannot be created. m_initialised then stays false, and OnDestroy
// uses that to leave the stored volume alone.
bool CDesksetDlgLogic::OnInitDialog() {
  m_maximizedPanel = m_profile.GetMaximizeWindow();
  if (IsMain()) {
    m_view.SetStatusText("");
    m_statusShown = m_profile.GetDisplayStatusWindow();
    if (m_statusShown) m_view.ShowStatusLine(true);
    m_session.SetMainWindow(m_notifications);
  }
  m_alwaysOnTop = m_profile.GetAlwaysOnTop();
  m_view.SetTopmost(m_alwaysOnTop);
  m_touchScreen = m_profile.GetTouchScreen();
  // The window starts without a caption.
  m_view.RestorePosition(PositionName());
  // Comes after the position is restored, so the maximised state wins over the stored place.
  if (m_maximizedPanel) Maximize(false);
  ApplyShape();

  const std::string style = m_profile.GetSelectorStyle();
  // Theme first, then pictures, then keys: the keys are created from a view that already has its
  // scale, style and images.
  m_keys.SetupTheme(m_maximizedPanel, ScalePercent(m_profile.GetGraphicScheme()), style,
                    static_cast<int>(m_profile.GetSelectorScaling()));
  LoadPanelImages(m_keys, m_session, m_options.dataFolder, style);
  if (!m_keys.CreateKeys(m_options.groupPtt)) return false;
  ApplyFunctionKeyVisibility();
  if (IsMain()) {
    // Has to follow ApplyFunctionKeyVisibility, which does not show the microphone key itself.
    ShowKey(kMicrophoneKey, true);
    m_keys.SetFunctionKeyState(kFaceMicrophoneOff, true, true, 0);
    m_keys.SetFunctionKeyState(kFaceHeadset, true, true, 0);
  }
  ApplyVoiceActivityColours();
  m_services.refresh->RefreshPanel();
  // From here on a change of colours also repaints the window; the call to
  // ApplyVoiceActivityColours just above did not need to.
  m_initialised = true;
  // The companion needs just its keys and the blink timer. Audio, the connection check and device
  // notifications belong to the main window.
  if (!IsMain()) {
    StartTimer(kBlinkTimer, m_periods[0]);
    m_view.KeysChanged();
    return true;
  }

  // A failed start is traced and the panel opens all the same; the missing card is then reported
  // on the status line.
  if (!m_session.StartAudio()) TracePrint("Failed to Start Audio Capture and Playback");
  if (m_session.HasAudioGraph()) {
    // The stored volume is clamped before use, so a profile value outside the range cannot reach
    // the session.
    m_masterVolume = std::clamp(static_cast<int>(m_profile.GetAudioOutputVolume()), kVolumeMin, kVolumeMax);
    m_session.SetMasterVolume(m_masterVolume);
  }
  m_services.audioKeys->RefreshAudioKeys();
  SayMissingSoundCard();
  if (!m_options.panelModel && !m_options.noControls) {
    m_keys.SetFunctionKeyState(kFaceVolume, true, true, SliderPercent());
    ShowKey(kVolumeKey, true);
  }
  StartTimer(kConnectionTimer, m_periods[kConnectionTimer - kBlinkTimer]);
  StartTimer(kTalkStateTimer, m_periods[kTalkStateTimer - kBlinkTimer]);
  StartTimer(kBlinkTimer, m_periods[0]);
  m_view.StartDeviceNotifications();
  m_session.EnableStatisticsReports();
  m_view.KeysChanged();
  return true;
}

void CDesksetDlgLogic::ShowKey(int k, bool shown) {
  if (shown) {
    m_keys.ShowKey(k);
  } else {
    m_keys.HideKey(k);
  }
}

// Sets the keys from the options and the window's role. Later lines override earlier ones: the
// companion's loop hides the volume, configuration and statistics keys that the general rules may
// just have shown.
void CDesksetDlgLogic::ApplyFunctionKeyVisibility() {
  const bool max = m_maximizedPanel;
  const bool noControls = m_options.noControls;
  ShowKey(kMinimizeKey, !max);
  ShowKey(kMaximizeKey, !max);
  if (!max) m_keys.SetFunctionKeyState(kFaceMaximize, true, true, 0);
  ShowKey(kConfigurationKey, !max && !noControls);
  ShowKey(kStatisticsKey, !max && !noControls);
  ShowKey(kOptionsKey, false);
  // Includes the selector volume keys (21, 22) and the dial pad key (23), which stay hidden until
  // OnPointerOver shows them for a selector.
  for (int k = 13; k <= 23; ++k) ShowKey(k, false);
  ShowKey(kVolumeKey, !m_options.panelModel && !noControls);
  ShowKey(kLogoutKey, IsMain() && !noControls);
  ShowKey(kDisplayKey, true);
  if (!IsMain()) {
    for (int k : {kMicrophoneKey, kVolumeKey, kOptionsKey, kConfigurationKey, kStatisticsKey}) ShowKey(k, false);
  }
  // A maximised kiosk panel or one without controls is closed only by its operator's logout or shut-down.
  ShowKey(kCloseKey, !max && !noControls);
}

// --- Window management -------------------------------------------------------------

void CDesksetDlgLogic::ApplyShape() {
  // The compact outline is used just for a bare window: no caption, not maximised, function keys
  // hidden. One of these conditions failing clears the shape, so call this after each change to
  // them.
  if (m_view.HasCaption() || m_maximizedPanel || m_maximized || m_functionKeysShown) {
    m_view.SetShape(std::nullopt);
    return;
  }
  SkinRect region{};
  m_keys.CompactRegion(region, false);
  m_view.SetShape(region);
}

void CDesksetDlgLogic::Relayout() {
  m_keys.Layout(CPanelKeyView::kAll, -1, -1);
  m_services.refresh->RefreshFunctionKeys();
  m_view.InvalidateAll();
  m_view.KeysChanged();
}

void CDesksetDlgLogic::ToggleLayout() {
  if (m_maximizedPanel) return;
  // The toggle precedes ApplyShape, which reads m_functionKeysShown to choose between the compact
  // outline and none.
  m_keys.ToggleFunctionKeys(m_functionKeysShown);
  ApplyShape();
  Relayout();
}

void CDesksetDlgLogic::ToggleCaption() {
  if (m_maximizedPanel) return;
  // The caption goes with the full layout, so a compact window gets its function keys first.
  if (!m_functionKeysShown) m_keys.ToggleFunctionKeys(m_functionKeysShown);
  m_view.SetCaption(!m_view.HasCaption());
  // Changing the caption drops keep-above for this session without storing it; the profile keeps
  // the operator's last choice from ToggleTopmost.
  m_alwaysOnTop = false;
  m_view.SetTopmost(false);
  ApplyShape();
  Relayout();
}

void CDesksetDlgLogic::ToggleTopmost() {
  m_alwaysOnTop = !m_alwaysOnTop;
  m_view.SetTopmost(m_alwaysOnTop);
  (void)m_profile.SetAlwaysOnTop(m_alwaysOnTop);
}

void CDesksetDlgLogic::ToggleStatusLine() {
  m_statusShown = !m_statusShown;
  m_statusShownForError = false;  // the operator's choice from now on
  m_view.ShowStatusLine(m_statusShown);
  (void)m_profile.SetDisplayStatusWindow(m_statusShown);
}

void CDesksetDlgLogic::Minimize() {
  m_minimized = true;
  m_view.ShowMinimized();
}

// fromKey is true when the command came from the function key itself; the key's face is then left
// alone here. A menu command has to change the face, or the key would go on offering the wrong
// action.
void CDesksetDlgLogic::Restore(bool fromKey) {
  if (!fromKey) m_keys.SetFunctionKeyState(kFaceMaximize, true, true, 0);
  m_minimized = false;
  m_maximized = false;
  m_view.ShowRestored();
  ApplyShape();
}

void CDesksetDlgLogic::Maximize(bool fromKey) {
  // OnInitDialog calls this before the keys exist. That works because m_maximizedPanel is then
  // true and the key state is not touched.
  if (!fromKey && !m_maximizedPanel) m_keys.SetFunctionKeyState(kFaceRestore, true, true, 0);
  m_minimized = false;
  m_maximized = true;
  m_view.ShowMaximized(!m_view.HasCaption());
  ApplyShape();
}

void CDesksetDlgLogic::OnSize() {
  // A minimised window has no useful area to lay keys out in; the layout from before is kept.
  if (m_view.IsMinimized()) return;
  m_keys.Layout(CPanelKeyView::kAll, -1, -1);
  m_services.refresh->RefreshFunctionKeys();
  ApplyShape();
  // Done after the layout and the refresh, so that hiding the volume key has the last word on
  // panels that do not offer it.
  if (m_options.panelModel || m_options.noControls) ShowKey(kVolumeKey, false);
  m_view.InvalidateAll();
  m_view.KeysChanged();
}

void CDesksetDlgLogic::OnSizing(int areaWidth) {
  m_keys.Layout(CPanelKeyView::kSelectorArea, -1, areaWidth);
  const int columns = m_keys.GetColumns();
  // This runs repeatedly while an edge is dragged, so the count is stored when it differs and not
  // at each step.
  if (columns != m_session.SelectorsPerRow()) m_session.StoreSelectorsPerRow(columns);
}

SkinPoint CDesksetDlgLogic::MinimumSize() const {
  // The key view's narrowest width and one row of keys between the banner
  // and the bar, plus the status line: nothing is ever covered.
  const CPanelKeyView::Decorations d = m_keys.GetDecorations();
  const SkinRect key = m_keys.Key(CPanelKeyView::kFunctionKeys).ClientRect();
  const int keys = key.Width() + 2 * CPanelKeyView::kMargin;
  // The wider of the bar's picture and one key with its margins decides. For height, a key of 60
  // with decorations of 40 above and 30 below gives 130 plus two margins, and 16 more while the
  // status line is shown.
  const int width = std::max(m_keys.Image(kBarSlot).GetDisplayFrameWidth(), keys) + d.left + d.right;
  int height = d.top + d.bottom + key.Height() + 2 * CPanelKeyView::kMargin;
  if (m_statusShown) height += kStatusLineHeight;
  return {width, height};
}

CDesksetDlgLogic::EdgeHit CDesksetDlgLogic::HitEdge(SkinPoint client) const {
  // The edges can be caught just in the full layout; a maximised kiosk panel has a fixed size.
  if (!m_functionKeysShown || m_maximizedPanel) return EdgeHit::None;
  if (m_keys.IsOnLeftEdge(client)) return EdgeHit::Left;
  if (m_keys.IsOnRightEdge(client)) return EdgeHit::Right;
  return EdgeHit::None;
}

bool CDesksetDlgLogic::OnEmptyPress(int x, int y) {
  const int mode = m_services.editModes->Mode();
  // In these two modes the edit modes take the click, and false tells the caller so. Otherwise the
  // result is true unless the panel is a maximised kiosk.
  if (mode == 4 || mode == 6) {
    m_services.editModes->OnEmptyClick(x, y);
    return false;
  }
  return !m_maximizedPanel;
}

// --- Keyboard and pointer ------------------------------------------------------------

bool CDesksetDlgLogic::OnKeyDown(int key) {
  switch (key) {
    // Enter and Escape are reported as handled and do nothing.
    case '\r': case 0x1B: return true;
    case 'B': ToggleLayout(); return true;
    case 'C': ToggleCaption(); return true;
    case 'S': ToggleStatusLine(); return true;
    case 'T': ToggleTopmost(); return true;
    case 'M': OnCommand(kSpeaker, 0); return true;
    case '+': case '-': {
      const int step = key == '+' ? 1 : -1;
      const int hovered = m_keys.HoveredSelector();
      // Plus and minus act on the selector under the pointer; with none there (a negative index)
      // they step the master volume.
      if (hovered >= 0) {
        m_services.editModes->StepSelectorVolume(hovered, step);
      } else {
        StepMasterVolume(step);
      }
      return true;
    }
    default: return false;
  }
}

bool CDesksetDlgLogic::OnChar(int ch) {
  if (m_keys.HoveredSelector() < 0) {
    if (ch == ',' || ch == '<') StepMasterVolume(-1);
    if (ch == '.' || ch == '>') StepMasterVolume(1);
  }
  return true;
}

// On a touch screen, offers the volume and dial pad keys for the selector last pointed at. It does
// nothing in an edit mode or while the pointer stays on the same key.
void CDesksetDlgLogic::OnPointerOver(int hitKey) {
  if (!m_touchScreen || m_services.editModes->Mode() != 0 || hitKey == m_contextKey) return;
  m_contextKey = hitKey;
  bool volume = false, dialPad = false;
  if (hitKey >= CPanelKeyView::kFunctionKeys) {
    if (m_keys.Key(hitKey).IsInactive()) return;
    volume = m_session.PanelButton(kSelectorVolumeButton);
    dialPad = m_session.PanelButton(kDialPadButton);
  } else if (hitKey == kSelectorVolumeUpKey || hitKey == kSelectorVolumeDownKey || hitKey == kDialPadKey) {
    // Moving from the selector to one of these three keys must leave them in place, or they would
    // vanish before they could be pressed. Moving to another function key hides them.
    return;
  }
  ShowKey(kSelectorVolumeUpKey, volume);
  ShowKey(kSelectorVolumeDownKey, volume);
  ShowKey(kDialPadKey, dialPad);
  m_keys.Layout(CPanelKeyView::kBar, -1, -1);
  m_view.KeysChanged();
}

// --- Master volume ----------------------------------------------------------------------

bool CDesksetDlgLogic::IsVolumeControlEnabled() const {
  return (m_keys.GetFunctionKeyState(kFaceVolumeControl) & kKeyInactive) == 0;
}

// Maps the range from kVolumeMin (negative) up to 0 onto 0 to 100: kVolumeMin gives 0, half of it
// gives 50, and 0 gives 100. SetMasterVolumeFromSlider does the reverse, and both round by integer
// division.
int CDesksetDlgLogic::SliderPercent() const { return (m_masterVolume - kVolumeMin) * 100 / -kVolumeMin; }

void CDesksetDlgLogic::StepMasterVolume(int steps) {
  if (!IsVolumeControlEnabled()) {
    m_view.Beep();
    return;
  }
  m_masterVolume = std::clamp(m_masterVolume + steps * kVolumeStep, kVolumeMin, kVolumeMax);
  // At the bottom of the range the speaker key's face is set too, keeping its present enabled or
  // inactive state.
  if (m_masterVolume == kVolumeMin) {
    const bool speakerEnabled = (m_keys.GetFunctionKeyState(kFaceSpeakerKey) & kKeyInactive) == 0;
    m_keys.SetFunctionKeyState(kFaceSpeakerConnected, true, speakerEnabled, 0);
  }
  ApplyMasterVolume(true);
}

void CDesksetDlgLogic::SetMasterVolumeFromSlider(int percent) {
  m_masterVolume = std::clamp(percent * -kVolumeMin / 100 + kVolumeMin, kVolumeMin, kVolumeMax);
  // False because the slider already stands where the operator put it; steps from keys and menus
  // must move it.
  ApplyMasterVolume(false);
}

void CDesksetDlgLogic::ApplyMasterVolume(bool showSlider) {
  m_session.SetMasterVolume(m_masterVolume);
  if (showSlider && !m_options.noControls) m_keys.SetFunctionKeyState(kFaceVolume, true, true, SliderPercent());
}

// --- Menus ---------------------------------------------------------------------------

WindowMenuState CDesksetDlgLogic::BuildWindowMenu() const {
  WindowMenuState s;
  if (!m_maximizedPanel) {
    s.minimize = true;
    const bool caption = m_view.HasCaption();
    s.maximize = s.compact = s.expand = true;
    // With function keys and caption both present nothing is left to expand; with neither, nothing
    // is left to compact. In between both are offered, matching the two steps of kCompact and
    // kExpand in OnCommand.
    if (m_functionKeysShown && caption) s.expand = false;
    if (!m_functionKeysShown && !caption) s.maximize = s.compact = false;
  }
  s.selectorVolumeReset = true;
  s.microphone = (m_keys.GetFunctionKeyState(1004) & kKeyInactive) == 0;
  s.speaker = (m_keys.GetFunctionKeyState(kFaceSpeakerKey) & kKeyInactive) == 0;
  if (IsVolumeControlEnabled()) {
    s.masterVolumeDown = m_masterVolume > kVolumeMin;
    s.masterVolumeUp = m_masterVolume < kVolumeMax;
  }
  s.alwaysOnTop = true;
  s.alwaysOnTopChecked = m_alwaysOnTop;
  s.statusWindow = true;
  s.statusWindowChecked = m_statusShown;
  return s;
}

void CDesksetDlgLogic::OnContextMenu() {
  if (m_options.panelModel) return;
  // Indexes below kFunctionKeys, and no key at all, get the window menu; a selector gets its own,
  // with volume entries disabled while it is inactive.
  if (m_contextKey < CPanelKeyView::kFunctionKeys) {
    m_view.ShowWindowMenu(BuildWindowMenu());
    return;
  }
  SelectorMenuState s;
  s.key = m_contextKey;
  const bool disabled = m_keys.Key(m_contextKey).IsInactive();
  s.volumeUp = s.volumeDown = !disabled;
  s.entries = m_services.editModes->MenuFor(m_contextKey, disabled);
  m_view.ShowSelectorMenu(s);
}

bool CDesksetDlgLogic::OnQueryEndSession() {
  // A panel model refuses the end of the session and posts its own shut-down question, which
  // OnCommand answers. Posting lets this call return before the question appears.
  if (!m_options.panelModel) return true;
  m_view.PostCommand(kShutDownQuestion, 0);
  return false;
}

void CDesksetDlgLogic::OnDeviceChange(DeviceChange change, const std::string& device) {
  TracePrint("Device Change Event: %s: %s",
             change == DeviceChange::Arrival ? "Device Arrival" : "Device Remove Complete", device.c_str());
  // The audio is not restarted here. When the delay has passed, OnTimer posts kRestartAudio.
  StartTimer(kDeviceChangeTimer, kDeviceChangeDelayMs);
}

// --- Commands ------------------------------------------------------------------------

void CDesksetDlgLogic::OnCommand(int id, std::uint32_t value) {
  if (m_destroyed) return;
  const bool fromKey = value == kFunctionKeyParameter;
  switch (id) {
    case kAbout: m_view.RunAboutBox(); return;
    case kMaximize: Maximize(fromKey); return;
    case kMinimize: Minimize(); return;
    case kRestore: Restore(fromKey); return;
    case kClose: m_view.EndPanel(PanelResult::Closed); return;
    // Works one step at a time: from the full window with caption the first call removes the
    // caption, the second hides the function keys. kExpand goes back in the opposite order.
    case kCompact:
      if (m_view.HasCaption()) {
        OnKeyDown('C');
      } else if (m_functionKeysShown) {
        OnKeyDown('B');
      }
      return;
    case kExpand:
      if (!m_functionKeysShown) {
        OnKeyDown('B');
      } else if (!m_view.HasCaption()) {
        OnKeyDown('C');
      }
      return;
    case kSelectorKey: m_services.selectorKeys->OnSelectorCommand(value); return;
    case kMasterVolumeDownMenu: StepMasterVolume(-kMenuVolumeSteps); return;
    case kMasterVolumeUpMenu: StepMasterVolume(kMenuVolumeSteps); return;
    case kAlwaysOnTop: OnKeyDown('T'); return;
    case kStatusWindow: OnKeyDown('S'); return;
    case kMicrophone: m_services.selectorKeys->OnMicrophoneKey(); return;
    case kSpeaker:
      m_services.audioKeys->ToggleSpeaker();
      m_view.KeysChanged();
      return;
    case kMicrophoneSelect:
      m_services.audioKeys->ToggleMicrophoneSelect();
      m_view.KeysChanged();
      return;
    case kConfiguration: RunConfigurationDialog(); return;
    case kOptions: RunOptionsDialog(); return;
    case kStatistics:
      m_session.ToggleStatisticsDialog();
      StartTimer(kStatisticsTimer, m_periods[kStatisticsTimer - kBlinkTimer]);
      return;
    case kLogout:
      // Open dialogs are closed before the panel ends, so none outlives its window.
      m_session.CloseDialogs();
      m_view.EndPanel(PanelResult::LoggedOut);
      return;
    // The position is in the low 16 bits of the value.
    case kVolumeSlider: SetMasterVolumeFromSlider(static_cast<int>(value & 0xFFFF)); return;
    case kPreviousPage:
    case kNextPage:
      if (id == kNextPage) {
        m_keys.NextPage();
      } else {
        m_keys.PreviousPage();
      }
      m_services.refresh->RefreshFunctionKeys();
      m_view.KeysChanged();
      return;
    case kHotKeyPress:
    case kHotKeyRelease: m_services.selectorKeys->OnHotKey(id == kHotKeyPress, static_cast<int>(value)); return;
    case kRestartAudio:
      m_session.RestartAudio();
      RefreshAudioKeys();
      return;
    case kGeoMapping: m_services.geoMapping->Activate(); return;
    case kShutDownQuestion:
      // Without a power service the question is still asked, but nothing is shut down.
      if (m_view.AskShutDown() && m_power) (void)ShutDownPanel(*m_power);
      return;
    case kUserInterfaceSettings:
      TracePrint("CDesksetDlg::OnCommand: IDM_REFRESH_USER_INTERFACE_SETTINGS");
      ReloadImages();
      return;
    default: break;
  }
  // The session's notifications; the mode and reveal keys (33015-33018)
  // among their numbers are the edit modes'.
  const bool modeKey = id >= kSelectorAssignmentMode && id <= kRevealHiddenSelectors;
  // kUserInterfaceSettings lies in this range but was handled above, so it does not get here.
  if (id >= kCallNotificationOn && id <= kUserInterfaceSettings && !modeKey) {
    HandleNotification(id, value);
    return;
  }
  (void)m_services.editModes->OnCommand(id, value);
}

void CDesksetDlgLogic::HandleNotification(int id, std::uint32_t value) {
  // With call notifications switched off the event is dropped whole: no blinking here and nothing
  // for the companion.
  if ((id == kCallNotificationOn || id == kCallNotificationOff) && m_options.noCallNotification) return;
  // Read before the handler runs, since the handler may change the mode; voice activity is
  // forwarded by the mode in force when it arrived.
  const int modeBefore = m_services.editModes->Mode();
  m_services.notifications->OnNotification(id, static_cast<std::int32_t>(value));
  if (id == kSystemOptions) ApplyVoiceActivityColours();
  // Blinks, highlights and latches changed (for the panel report).
  m_view.KeysChanged();
  switch (id) {
    case kCallNotificationOn: case kCallNotificationOff: case kConfigurationChange: case kSelectorStatus:
    case kRemoteTalkRelease: case kSelectorAssignments: case kSystemOptions:
      Forward(id, value);
      break;
    case kVoiceActivity:
      if (modeBefore == 0) Forward(id, value);
      break;
    default: break;
  }
}

void CDesksetDlgLogic::Forward(int id, std::uint32_t value) {
  // The companion does not forward in turn, so a notification cannot travel in a circle.
  if (IsMain() && m_companion) m_view.PostToCompanion(id, static_cast<std::int32_t>(value));
}

void CDesksetDlgLogic::OnCompanionCommand(int id, std::uint32_t value) {
  // Tested again because OnDestroy clears the pointer; a command arriving after that is dropped.
  if (m_companion) m_companion->OnCommand(id, value);
}

void CDesksetDlgLogic::ReloadImages() {
  LoadPanelImages(m_keys, m_session, m_options.dataFolder, m_profile.GetSelectorStyle());
  // Layout follows loading because new pictures may have other sizes.
  m_keys.Layout(CPanelKeyView::kAll, -1, -1);
  m_services.refresh->RefreshPanel();
  m_view.InvalidateAll();
  m_view.KeysChanged();
}

void CDesksetDlgLogic::ApplyVoiceActivityColours() {
  std::uint32_t text = 0, background = 0;
  m_session.VoiceActivityColours(text, background);
  m_keys.Settings().SetHighlightColours(text, background);
  if (m_initialised) m_view.InvalidateAll();
}

void CDesksetDlgLogic::BringForward() {
  m_view.RaiseForAttention();
  // Keep-above on and at once off lifts the window over the others without
  // keeping it there.
  if (!m_alwaysOnTop) {
    m_view.SetTopmost(true);
    m_view.SetTopmost(false);
  }
}

// --- Dialogs -------------------------------------------------------------------------

void CDesksetDlgLogic::ResetKey(int k) {
  // The dialog took the pointer away, so the old hover mark is cleared and worked out afresh from
  // where the pointer is now.
  m_keys.Key(k).ClearHover();
  m_keys.ReHover(k);
  m_view.InvalidateAll();
}

void CDesksetDlgLogic::RunConfigurationDialog() {
  m_services.dialogKeys->RunConfigurationDialog();
  ResetKey(kConfigurationKey);
  // Audio is restarted however the dialog ended, because it stores device selections at once and
  // Cancel does not undo them.
  m_session.RestartAudio();
  RefreshAudioKeys();
  m_touchScreen = m_profile.GetTouchScreen();
}

void CDesksetDlgLogic::RunOptionsDialog() {
  const OptionsDialogOutcome outcome = m_services.dialogKeys->RunOptionsDialog();
  ResetKey(kOptionsKey);
  if (outcome.displayChanged) {
    m_services.refresh->RefreshPanel();
    Forward(kConfigurationChange, 0);
    m_view.KeysChanged();
  }
  if (outcome.audioChanged) {
    m_session.RestartAudio();
    RefreshAudioKeys();
  }
}

void CDesksetDlgLogic::RefreshAudioKeys() {
  m_services.audioKeys->RefreshAudioKeys();
  m_view.KeysChanged();
  SayMissingSoundCard();
}

void CDesksetDlgLogic::SayMissingSoundCard() {
  const std::string missing = m_session.MissingSoundCard();
  // Acts on a change of text alone, so repeated refreshes with the same card missing neither trace
  // again nor reopen a line the operator has closed.
  if (missing == m_missingSoundCard) return;
  m_missingSoundCard = missing;
  if (!missing.empty()) TracePrint("ERROR: %s", missing.c_str());
  m_view.SetStatusText(missing.empty() ? std::string() : "ERROR: " + missing);
  // Said where the operator sees it: the status line is shown for it, and
  // the stored choice is left as it was; a line opened only for the error
  // closes again once the card is back.
  if (!missing.empty() && !m_statusShown) {
    m_statusShown = true;
    m_statusShownForError = true;
    // The exchange tests the flag and clears it in one go. If the operator toggled the line in the
    // meantime, the flag is already false and the line stays as chosen.
    m_view.ShowStatusLine(true);
  } else if (missing.empty() && std::exchange(m_statusShownForError, false)) {
    m_statusShown = false;
    m_view.ShowStatusLine(false);
  }
}

void CDesksetDlgLogic::SayVideoClosed(const std::string& text) {
  m_view.SetStatusText(text);
  if (!m_statusShown) {
    m_statusShown = true;
    // Marked as opened by the program, as for a missing card, so the operator's stored choice is
    // not touched.
    m_statusShownForError = true;
    m_view.ShowStatusLine(true);
  }
}

// --- Timers --------------------------------------------------------------------------

IUiTimer& CDesksetDlgLogic::Timer(int id) { return *m_timers[static_cast<std::size_t>(id - kBlinkTimer)]; }

// ms sets the first wait alone; later ones come from m_periods. An id out of range is ignored, as
// is a start after destruction.
void CDesksetDlgLogic::StartTimer(int id, int ms) {
  if (id < kBlinkTimer || id >= kBlinkTimer + kTimerCount || m_destroyed) return;
  if (id == kBlinkTimer && m_services.blinker) m_services.blinker->Start();
  Timer(id).Start(ms);
}

void CDesksetDlgLogic::StopTimer(int id) {
  if (id < kBlinkTimer || id >= kBlinkTimer + kTimerCount) return;
  Timer(id).Stop();
}

void CDesksetDlgLogic::OnTimer(int id) {
  const int period = m_periods[static_cast<std::size_t>(id - kBlinkTimer)];
  // Started again before the work is done, so a StopTimer in the handlers below holds. Done
  // afterwards, it would revive a timer just stopped. The blink timer's period of 50, for example,
  // is renewed here without calling the blinker's Start again.
  if (period > 0) Timer(id).Start(period);  // the window's timers repeat until stopped
  switch (id) {
    case kBlinkTimer:
      if (m_services.blinker) {
        m_services.blinker->Tick();
      } else {
        m_keys.BlinkTick(static_cast<std::uint32_t>(period));
      }
      return;
    case kConnectionTimer:
      if (m_session.IsLoggedIn() && m_session.CheckConnectionLost()) {
        // Stopped first, so a lost connection ends the panel once and not at the next tick too.
        StopTimer(kConnectionTimer);
        m_view.EndPanel(PanelResult::LoggedOut);
      }
      return;
    case kStatisticsTimer: OnStatisticsTimer(); return;
    case kTalkStateTimer:
      if (m_session.IsLoggedIn()) m_session.ReportTalkState();
      return;
    case kPartyLineBlinkTimer: m_services.editModes->OnPartyLineBlink(); return;
    case kEditTimeoutTimer: m_services.editModes->OnEditTimeout(); return;
    case kDeviceChangeTimer: m_view.PostCommand(kRestartAudio, 0); return;
    default: return;
  }
}

void CDesksetDlgLogic::OnStatisticsTimer() {
  if (m_session.RefreshStatisticsDialog()) return;
  // The dialog can no longer be refreshed, so its key loses the reversed look and the timer ends.
  // On panels that hide the key its state is left alone.
  if (!m_options.noControls && !m_maximizedPanel) m_keys.Key(kStatisticsKey).SetReversed(false);
  StopTimer(kStatisticsTimer);
}

// --- Destruction ---------------------------------------------------------------------

void CDesksetDlgLogic::OnDestroy() {
  // A second call does nothing, so the logout and the stored values are not repeated.
  if (m_destroyed) return;
  // Video is released while the session is still logged in.
  if (IsMain() && m_services.video && m_services.video->IsVideoLoaded()) m_services.video->ReleaseAllVideo();
  if (IsMain()) {
    m_view.StopDeviceNotifications();
    m_services.hotKeys->Remove();
  }
  for (auto& timer : m_timers) timer->Stop();
  // Set before the logout, so commands that it sets off are ignored and no timer can start again.
  m_destroyed = true;
  if (IsMain()) {
    // The session lets go of the window before logging out, so the logout's notifications do not
    // reach a window being destroyed.
    m_session.SetMainWindow(nullptr);
    m_session.Logout();
    // Skipped after a failed opening, when the volume was not yet read from the profile and
    // storing it would overwrite the operator's.
    if (m_initialised) (void)m_profile.SetAudioOutputVolume(m_masterVolume);
  }
  m_view.SavePosition(PositionName());
  if (IsMain() && m_options.ipcEnable) {
    // The first message goes out before the file is removed and the second after it. The file name
    // is simply appended, so dataFolder must end with a separator.
    if (m_options.ipcMessage) m_options.ipcMessage(3, 0);
    (void)RemoveFile(m_options.dataFolder + "Configuration.txt");
    if (m_options.ipcMessage) m_options.ipcMessage(1, 1);
  }
  if (m_companion) {
    // Cleared before the window is destroyed, so nothing that happens meanwhile can use the
    // companion.
    m_companion = nullptr;
    m_view.DestroyCompanion();
  }
}

}  // namespace orun
