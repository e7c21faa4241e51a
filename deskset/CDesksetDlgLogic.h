#pragma once
// The main panel window's logic without its toolkit, for the main window and
// its split-screen companion: start-up, window management (compact and
// expanded layouts, caption, topmost, maximise, minimise, status line,
// shape), the keyboard, the master volume, the context menus, the function
// keys' visibility, the timers, the command table, forwarding to the
// companion and the order of destruction. The keys are the key view's; what
// selectors do is behind the services of PanelWindowServices.h.
//
// Threads: the user-interface thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "deskset/IDesksetDlgView.h"
#include "deskset/IWindowAttention.h"
#include "deskset/PanelWindowServices.h"

namespace orun {

class CPanelKeyView;
class CProfileSettings;
class IPanelWindow;
class IPanelWindowSession;
class IPowerControl;
class IUiTimer;
class IUiTimerFactory;

// What the program's start fixed for the panel.
struct DesksetDlgOptions {
  bool companion = false;  // the split-screen companion
  bool noControls = false;
  bool noCallNotification = false;
  bool groupPtt = false;
  bool panelModel = false;
  bool ipcEnable = false;
  std::string dataFolder;  // panel images and Configuration.txt; ends with '/'
  // With ipcEnable: a message to the program that started this one.
  std::function<void(std::uint32_t, std::uint32_t)> ipcMessage;
};

struct DesksetDlgParts {
  IDesksetDlgView& view;
  CPanelKeyView& keys;
  IPanelWindowSession& session;
  CProfileSettings& profile;
  IUiTimerFactory& timers;
  IPanelWindow* notifications;  // where the session posts (the main window)
  PanelWindowServices services;
  IPowerControl* power = nullptr;  // the panel's shut-down; null: none
};

enum class DeviceChange { Arrival, Removal };

class CDesksetDlgLogic final : public IWindowAttention {
 public:
  static constexpr int kVolumeMin = -5000;
  static constexpr int kVolumeMax = 0;
  static constexpr int kVolumeStep = 100;
  static constexpr int kMenuVolumeSteps = 4;
  static constexpr int kDeviceChangeDelayMs = 500;

  // The main window installs the hot-key hook here.
  CDesksetDlgLogic(DesksetDlgParts parts, DesksetDlgOptions options);
  ~CDesksetDlgLogic() override;
  CDesksetDlgLogic(const CDesksetDlgLogic&) = delete;
  CDesksetDlgLogic& operator=(const CDesksetDlgLogic&) = delete;

  // Start-up, after the window has its title and icons. False when the key
  // view could not make its keys.
  bool OnInitDialog();
  void OnDestroy();

  // A command from a key, a menu, the session or the window's own posts.
  void OnCommand(int id, std::uint32_t value);
  // A command the main window forwarded, delivered only while the companion exists.
  void OnCompanionCommand(int id, std::uint32_t value);
  // A key press; true when consumed. key: an upper-case letter, '\r', 0x1B,
  // or '+'/'-' for the numeric pad's keys.
  bool OnKeyDown(int key);
  // A typed character; always consumed.
  bool OnChar(int ch);
  // Left button on no key (the key view took every press on a key).
  // True when the window is to be dragged.
  bool OnEmptyPress(int x, int y);
  void OnRightButtonDown(int hitKey) { m_contextKey = hitKey; }
  // The pointer moved over key hitKey (-1: none): on a touch screen the per-selector keys follow.
  void OnPointerOver(int hitKey);
  void OnContextMenu();
  // A new client size: the keys are laid out for it and the window reshaped.
  void OnSize();
  // A drag of an edge gave the selector area width areaWidth.
  void OnSizing(int areaWidth);
  // The minimum outer size of the window.
  SkinPoint MinimumSize() const;
  // In the expanded layout a point on the key view's left or right edge sizes the window.
  enum class EdgeHit { None, Left, Right };
  EdgeHit HitEdge(SkinPoint client) const;
  // A logout or shut-down of the desktop session: false refuses it (panel models ask their own question).
  bool OnQueryEndSession();
  void OnDeviceChange(DeviceChange change, const std::string& device);

  // The companion this main window owns (null: none).
  void SetCompanion(CDesksetDlgLogic* companion) { m_companion = companion; }

  // A call notification or selector status asks for the operator.
  bool IsWindowMinimized() const override { return m_view.IsMinimized(); }
  void BringForward() override;

  // For the edit modes: their timers run through the window.
  void StartTimer(int id, int ms);
  void StopTimer(int id);

  int MasterVolume() const { return m_masterVolume; }
  bool FunctionKeysShown() const { return m_functionKeysShown; }
  bool IsAlwaysOnTop() const { return m_alwaysOnTop; }
  bool IsStatusLineShown() const { return m_statusShown; }
  // Why a video window closed by itself, in the status line (shown for it,
  // as a missing sound card's error is).
  void SayVideoClosed(const std::string& text);
  bool IsMaximizedPanel() const { return m_maximizedPanel; }
  bool IsInitialised() const { return m_initialised; }
  int ContextKey() const { return m_contextKey; }
  WindowMenuState BuildWindowMenu() const;
  const char* PositionName() const { return m_options.companion ? "SplitScreen" : "Main"; }

 private:
  static constexpr int kTimerCount = 9;  // 10000..10008

  bool IsMain() const { return !m_options.companion; }
  void ApplyFunctionKeyVisibility();
  void ShowKey(int k, bool shown);
  void ToggleLayout();
  void ToggleCaption();
  void ToggleTopmost();
  void ToggleStatusLine();
  void ApplyShape();
  void StepMasterVolume(int steps);
  void SetMasterVolumeFromSlider(int percent);
  void ApplyMasterVolume(bool showSlider);
  bool IsVolumeControlEnabled() const;
  int SliderPercent() const;
  void Minimize();
  void Maximize(bool fromKey);
  void Restore(bool fromKey);
  void Forward(int id, std::uint32_t value);
  void HandleNotification(int id, std::uint32_t value);
  void ReloadImages();
  void ApplyVoiceActivityColours();
  void RunConfigurationDialog();
  void RunOptionsDialog();
  // The audio keys after an audio change, and a new panel report.
  void RefreshAudioKeys();
  // The status line says which of the operator's sound cards is missing
  // ("ERROR: microphone '<name>' is not connected"), and is emptied once all
  // are back.
  void SayMissingSoundCard();
  // A banner key whose modal dialog took the pointer's release and leave.
  void ResetKey(int k);
  void Relayout();
  IUiTimer& Timer(int id);
  void OnTimer(int id);
  void OnStatisticsTimer();

  IDesksetDlgView& m_view;
  CPanelKeyView& m_keys;
  IPanelWindowSession& m_session;
  CProfileSettings& m_profile;
  IPanelWindow* m_notifications;
  IPowerControl* m_power;
  PanelWindowServices m_services;
  DesksetDlgOptions m_options;
  std::array<std::unique_ptr<IUiTimer>, kTimerCount> m_timers;
  std::array<int, kTimerCount> m_periods{};  // 0: one-shot

  CDesksetDlgLogic* m_companion = nullptr;
  bool m_functionKeysShown = true;
  bool m_alwaysOnTop = false;
  bool m_touchScreen = false;
  bool m_maximizedPanel = false;
  bool m_statusShown = false;
  bool m_statusShownForError = false;  // opened by SayMissingSoundCard, not the operator
  bool m_minimized = false;
  bool m_maximized = false;
  bool m_initialised = false;
  std::string m_missingSoundCard;  // what the status line says of the sound cards
  bool m_destroyed = false;
  int m_contextKey = -1;
  int m_masterVolume = 0;
};

}  // namespace orun
