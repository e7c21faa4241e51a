#pragma once
// One report window (modal, resizable): the report collected from the
// server in a read-only fixed-pitch pane, "Print", "OK" and, for the
// connection status, "Save". CReportLogic collects and writes it.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include "client/wx/CWxWindowPosition.h"
#include "overseer/CReportLogic.h"

class wxTextCtrl;

namespace orun {

class CConsoleSettings;

class CWxReportDialog final : public wxDialog, private IReportView {
 public:
  CWxReportDialog(wxWindow* parent, IConsoleViewLink& link, const CConsoleStore& store, CConsoleSettings& settings,
                  ReportKind kind);
  ~CWxReportDialog() override;

  wxTextCtrl& Pane() { return *m_pane; }
  const CReportLogic& Logic() const { return m_logic; }
  // The saved file of the connection status report; false after a message.
  bool SaveTo(const std::string& path);

 private:
  void ShowReport(std::string_view text) override;
  void CloseView() override;
  void Print();
  void Save();

  CConsoleSettings& m_settings;
  ReportKind m_kind;
  wxTextCtrl* m_pane = nullptr;
  CWxWindowPosition m_position;
  CReportLogic m_logic;
  wxTimer m_walkTimer, m_linkTimer;
};

}  // namespace orun
