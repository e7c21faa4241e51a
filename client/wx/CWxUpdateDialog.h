#pragma once
// The update dialog's window for all three client programs: a progress bar
// with "Progress", "Downloading:" and the current file, a Cancel button,
// and the operator's questions as message boxes captioned with the
// program's name. Everything it decides is CUpdateDialogLogic's; the window
// only shows, asks and runs the 5 ms timer.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include "client/CUpdateDialogLogic.h"

class wxGauge;
class wxStaticText;

namespace orun {

class CWxUpdateDialog final : public wxDialog, public IUpdateDialogView {
 public:
  // caption: "Deskset Update"; programName captions the questions ("Deskset").
  CWxUpdateDialog(wxWindow* parent, const wxString& caption, const wxString& programName);
  ~CWxUpdateDialog() override;

  void SetHandler(IUpdateDownload* handler) { m_logic.SetHandler(handler); }
  // The modal run: wxID_OK when the update's installer was started (the
  // program must then end), wxID_CANCEL otherwise.
  int Run();
  // Starts the dialog shown but not modal (tests); Result tells the end.
  void Begin();
  const CUpdateDialogLogic& Logic() const { return m_logic; }
  int Progress() const;
  wxString CurrentFileText() const;

  // IUpdateDialogView.
  bool AskDownload() override;
  bool AskLaunch() override;
  void StartProgress(std::uint32_t blocks) override;
  void StepProgress() override;
  void ShowCurrentFile(const std::string& text) override;
  void End(UpdateDialogResult result) override;

 private:
  void OnTimer(wxTimerEvent& event);
  void OnCancelButton(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  bool Ask(const wxString& question);

  CUpdateDialogLogic m_logic{*this};
  const wxString m_programName;
  wxGauge* m_progress = nullptr;
  wxStaticText* m_file = nullptr;
  wxTimer m_timer;
};

}  // namespace orun
