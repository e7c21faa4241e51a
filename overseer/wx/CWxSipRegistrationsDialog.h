#pragma once
// "SIP Registrations": a modeless, resizable list of the server registrar's
// entries with "Show only external SIP Registrations" and "Close".
// Everything it decides is CSipRegistrationsLogic's.
//
// Threads: the user-interface thread.
#include <functional>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "client/wx/CWxWindowPosition.h"
#include "overseer/CSipRegistrationsLogic.h"
#include "overseer/wx/CWxPollTimers.h"

class wxListCtrl;

namespace orun {

class CConsoleSettings;

class CWxSipRegistrationsDialog final : public wxDialog, private ISipRegistrationsView {
 public:
  CWxSipRegistrationsDialog(wxWindow* parent, IConsoleViewLink& link, const tagSystemOptions& options,
                            CConsoleSettings& settings, std::function<void()> closed);
  ~CWxSipRegistrationsDialog() override;

  wxListCtrl& List() { return *m_list; }

 private:
  void ShowRows(const std::vector<SipRegistrationRow>& rows) override;
  void CloseView() override { Close(); }

  CConsoleSettings& m_settings;
  std::function<void()> m_closed;
  wxListCtrl* m_list = nullptr;
  CWxWindowPosition m_position;
  CSipRegistrationsLogic m_logic;
  CWxPollTimers m_timers;
};

}  // namespace orun
