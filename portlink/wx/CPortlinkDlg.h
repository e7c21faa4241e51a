#pragma once
// Portlink's main window: the device list with its buttons and timers over
// CPortlinkDlgLogic, which decides everything; this window only shows, asks
// and forwards clicks, timers and the sessions' posted commands.
//
// Threads: the user-interface thread; PostCommand may come from any thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>
#include <functional>
#include <memory>

#include "client/ISessionNotifications.h"
#include "client/wx/CWxWindowLoop.h"
#include "portlink/CPortlinkDlgLogic.h"

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxMouseEvent;

namespace orun {

class CWxWindowPosition;

class CPortlinkDlg final : public wxDialog, public IPortlinkDlgView, public ISessionNotifications {
 public:
  static constexpr const char* kCaption = "Portlink";

  // devices makes each slot's session; driverReset runs every second.
  CPortlinkDlg(IPortlinkDevices& devices, std::function<void()> driverReset = {});
  ~CPortlinkDlg() override;

  // The devices of the registry, their rows and the timers.
  void Begin();
  CPortlinkDlgLogic& Logic() { return m_logic; }
  wxListCtrl& List() { return *m_list; }
  // Shows the window until it ends, modeless so the device windows it opens
  // take input beside it.
  void Run();
  // Ends the window without the closing question (stop signals).
  void Stop();

  // IPortlinkDlgView.
  void ShowRows(const std::vector<PortlinkRow>& rows) override;
  void ShowRow(int index, const PortlinkRow& row) override;
  void SelectRow(int index) override;
  void ShowButtons(const PortlinkButtons& buttons) override;
  bool Ask(const std::string& question) override;
  // CSystemConfigDlg, modal.
  void RunNetworkSettings() override;
  UpdateDialogResult RunUpdateDialog(IUpdateDownload& download) override;
  void Quit() override { Stop(); }
  // The About box, modal (GTK has no window menu to carry it).
  void RunAbout();

  // ISessionNotifications: command 33007 reaches the logic on this thread.
  void PostCommand(int id, std::int32_t value) override;

 private:
  void BuildControls();
  void End(int code);
  void OnListClick(wxMouseEvent& event);
  void OnListMotion(wxMouseEvent& event);
  void FitStatusColumn();
  void OnTimer(wxTimerEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);

  CPortlinkDlgLogic m_logic;
  wxListCtrl* m_list = nullptr;
  wxButton* m_add = nullptr;
  wxButton* m_edit = nullptr;
  wxButton* m_delete = nullptr;
  wxButton* m_login = nullptr;
  wxCheckBox* m_automatic = nullptr;
  wxButton* m_statistics = nullptr;
  wxButton* m_loginAll = nullptr;
  wxButton* m_configure = nullptr;
  wxButton* m_about = nullptr;
  std::array<wxTimer, CPortlinkDlgLogic::kTimers.size()> m_timers;
  std::unique_ptr<CWxWindowPosition> m_position;
  CWxWindowLoop m_loop{*this};
  bool m_ended = false;
};

}  // namespace orun
