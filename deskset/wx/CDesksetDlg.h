#pragma once
// The main panel window (and its split-screen companion): a borderless
// top-level window whose client area the key view paints, with the status
// line under the keys. It is thin: CDesksetDlgLogic decides, this window
// carries out with the toolkit. The caption is switched at run time, the
// window is dragged by its empty panel and sized at the key view's left and
// right edges; the compact layout is a window shape.
//
// Commands from the keys, the session (any thread) and the window itself
// arrive as EVT_ORUN_PANEL_COMMAND events (id in the integer, value in the
// extra long) queued with wxQueueEvent; commands for the companion pass
// through this window's queue and are dropped once the companion is gone.
//
// The window owns its services (CPanelWindowServicesOwner: the selector
// keys, hot keys, blinks) and is their ISelectorWindow; the panel refresh
// makes and ends the companion, which has services of its own over its range.
// The main window also makes the video (its frames are the panel's, both
// windows' selectors share it) and the geo-mapping key.
//
// Threads: the user-interface thread, except PostCommand and
// PostLabelListReload, which any thread may call.
#include <wx/dialog.h>
#include <wx/evtloop.h>

#include <functional>
#include <memory>

#include "client/IPanelWindow.h"
#include "deskset/CDesksetDlgLogic.h"
#include "deskset/CGeoMappingPage.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/CPanelWindowServicesOwner.h"
#include "deskset/IDesksetDlgView.h"
#include "deskset/IEditModeWindow.h"
#include "deskset/ISelectorAssignmentPanel.h"
#include "deskset/ISelectorWindow.h"
#include "deskset/wx/CDialPadDlg.h"
#include "deskset/wx/CWxPanelVideo.h"
#include "deskset/wx/CWxSkinCache.h"
#include "deskset/wx/CWxUiTimerFactory.h"
#include "deskset/wx/CWxUndecorated.h"

namespace orun {

class CProfileSettings;
class CStatusWindow;
class CWxDeviceNotifications;
class CWxWindowPosition;
class IAudioDevices;
class IPanelDialogs;
class IPanelWindowSession;
class IPowerControl;
class ISelectorAssignmentPanel;

wxDECLARE_EVENT(EVT_ORUN_PANEL_COMMAND, wxThreadEvent);

// Makes the statistics and selector-assignment dialogs the session opens
// over the main window (parent) and the panel the assignment changes.
using PanelDialogsMaker = std::function<std::unique_ptr<IPanelDialogs>(wxWindow& parent, ISelectorAssignmentPanel& panel)>;

class CDesksetDlg final : public CWxUndecorated<wxDialog>,
                          public IDesksetDlgView,
                          public IPanelWindow,
                          public ISelectorWindow,
                          public IEditModeWindow,
                          public ISelectorAssignmentPanel {
 public:
  struct Parts {
    IPanelWindowSession& session;
    CProfileSettings& profile;
    IAudioDevices* devices;  // device arrivals and removals; null: none
    PanelServiceSources services;  // what the window's own services are made from
    DesksetDlgOptions options;
    IPowerControl* power = nullptr;  // the panel's shut-down
    PanelDialogsMaker dialogs;        // empty: the session opens no dialog
  };

  // options.companion makes the split-screen companion (parent: the main window).
  CDesksetDlg(wxWindow* parent, const Parts& parts);
  ~CDesksetDlg() override;

  // Starts the window and runs it until it ends (hidden with "/ipc_enable");
  // the window's destruction steps have run when it returns.
  PanelResult Run();
  // Start-up without the run: the companion is started so and then lives
  // beside the main window. False when the keys could not be made.
  bool Start();
  // The companion this main window owns (made and started by the panel
  // refresh), destroyed with the main window.
  void SetCompanion(CDesksetDlg* companion);
  CDesksetDlgLogic& Logic() { return m_logic; }
  CPanelKeyView& Keys() { return m_keys; }
  bool IsStatusLineShown() const;

  // ISelectorWindow (PostCommand and DestroyCompanion are IDesksetDlgView's).
  int Mode() const override { return m_services.Mode(); }
  bool IsCompanion() const override { return m_companion; }
  bool HasCompanion() const override { return m_companionWindow != nullptr; }
  bool CreateCompanion() override;
  void ShowErrorMessage(const std::string& text) override;
  void RefreshFunctionKeys() override;
  void ShowVoiceActivity() override { m_services.ShowVoiceActivity(); }

  // IEditModeWindow (PostToCompanion and KeysChanged are IDesksetDlgView's).
  void StartTimer(int id, int ms) override { m_logic.StartTimer(id, ms); }
  void StopTimer(int id) override { m_logic.StopTimer(id); }
  void RefreshPanel() override;
  // Only once a mode has ended: the notifications light voice activity too.
  void ApplyCallNotifications() override {
    if (Mode() == 0 && m_services.Notifications()) m_services.Notifications()->OnEditModeEnded();
  }
  int ContextKey() const override { return m_logic.ContextKey(); }
  bool IsDialPadOpen() const override { return m_dialPad != nullptr; }
  void OpenDialPad(std::string& dialText) override;
  void DestroyDialPad() override;

  // ISelectorAssignmentPanel (PostCommand is IPanelWindow's).
  void SetSelectorKeyPassive(int key) override;
  void DeactivateAllSelectors() override;
  void ReleaseSelectorKey(int key) override;

  // IPanelWindow (any thread).
  void PostCommand(int id, std::int32_t value) override;
  void PostLabelListReload() override;

  // IPanelHost.
  void PostCommand(std::uint32_t id, std::uint32_t parameter) override;
  void Invalidate(const SkinRect& rect) override;
  SkinRect ClientRect() const override;
  bool IsMinimized() const override;
  bool IsMaximized() const override;
  int FrameWidth() const override;
  int FrameHeight() const override;
  int CaptionHeight() const override;
  SkinRect MonitorRect() const override;
  void ResizeWindow(int width, int height) override;
  SkinPoint CursorClientPosition() const override;

  // IDesksetDlgView.
  bool HasCaption() const override { return m_caption; }
  void SetCaption(bool shown) override;
  void SetTopmost(bool on) override;
  void RaiseForAttention() override;
  void ShowStatusLine(bool shown) override;
  void SetStatusText(const std::string& text) override;
  void SetShape(const std::optional<SkinRect>& shape) override;
  void ShowMaximized(bool fullScreen) override;
  void ShowMinimized() override;
  void ShowRestored() override;
  void RestorePosition(const char* name) override;
  void SavePosition(const char* name) override;
  void InvalidateAll() override { Refresh(false); }
  void Beep() override;
  void RunAboutBox() override;
  void ShowWindowMenu(const WindowMenuState& state) override;
  void ShowSelectorMenu(const SelectorMenuState& state) override;
  bool AskShutDown() override;
  void PostToCompanion(int id, std::int32_t value) override;
  void DestroyCompanion() override;
  void StartDeviceNotifications() override;
  void StopDeviceNotifications() override;
  void EndPanel(PanelResult result) override;
  void KeysChanged() override;

 private:
  void Queue(int kind, int id, std::uint32_t value);
  void OnPanelEvent(wxThreadEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnDeviceChange(wxThreadEvent& event);
  void PlaceStatusLine();
  void FrameForgotten() override;
  int StatusHeight() const;
  void BeginWindowDrag(bool resize, bool leftEdge);

  PanelServiceSources MainWindowSources(const PanelServiceSources& given);

  Parts m_parts;  // the companion is made with the same, and the main window's video
  IPanelWindowSession& m_session;
  CProfileSettings& m_profile;
  IAudioDevices* m_devices;
  bool m_companion;
  bool m_hidden;  // "/ipc_enable": never shown
  CWxSkinCache m_cache;
  CPanelKeyView m_keys;
  CWxUiTimerFactory m_timers;
  // The main window's: made with it, released after its logic and services.
  std::unique_ptr<CWxPanelVideo> m_video;
  std::unique_ptr<CGeoMappingPage> m_geoMapping;
  CPanelWindowServicesOwner m_services;
  CDesksetDlgLogic m_logic;
  CStatusWindow* m_status = nullptr;
  std::unique_ptr<CWxWindowPosition> m_position;
  std::unique_ptr<CWxDeviceNotifications> m_deviceNotifications;
  wxWeakRef<CDialPadDlg> m_dialPad;  // destroyed by this window, or with it
  std::unique_ptr<IPanelDialogs> m_dialogs;  // the main window's, given to the session
  CDesksetDlg* m_companionWindow = nullptr;
  wxGUIEventLoop* m_loop = nullptr;
  PanelResult m_result = PanelResult::Closed;
  bool m_ended = false;
  bool m_caption = false;
  bool m_sizing = false;
  bool m_reportPending = false;
};

}  // namespace orun
