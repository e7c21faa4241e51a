/*
 * Displays the report that CReportLogic collects, driven by two timers, and sends its text to the
 * printer or to a file. The logic calls back with ShowReport and CloseView, while printing and
 * saving read the text from the logic rather than from the pane.
 */
#include "overseer/wx/CWxReportDialog.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/ReportOutput.h"
#include "overseer/wx/CWxReportPrintout.h"
#include "overseer/wx/WxConsoleWindows.h"

namespace orun {
namespace {

constexpr int kPrint = 1172, kSave = 1260;

}  // namespace

// m_pane is still null while m_logic is constructed, so ShowReport can be used only once the body
// has made the pane; the timers therefore start last.
CWxReportDialog::CWxReportDialog(wxWindow* parent, IConsoleViewLink& link, const CConsoleStore& store,
                                 CConsoleSettings& settings, ReportKind kind)
    : wxDialog(parent, wxID_ANY,
               Wx(WindowTitle(kProductShortName, CReportLogic::Title(kind), CConsoleSettings::GetProfileName())),
               wxDefaultPosition, wxSize(900, 560), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_settings(settings), m_kind(kind), m_position(*this, CReportLogic::WindowName(kind), true),
      m_logic(link, *this, store, kind), m_walkTimer(this, CReportLogic::kWalkTimer),
      m_linkTimer(this, CReportLogic::kLinkTimer) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Report");
  m_pane = new wxTextCtrl(group->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
  m_pane->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
  group->Add(m_pane, 1, wxEXPAND | wxALL, 2);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* print = new wxButton(this, kPrint, "Print");
  print->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Print(); });
  buttons->Add(print, 0, wxALL, 4);
  if (kind == ReportKind::ConnectionStatus) {
    auto* save = new wxButton(this, kSave, "Save");
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Save(); });
    buttons->Add(save, 0, wxALL, 4);
  }
  buttons->AddStretchSpacer();
  // Needs no handler: wxDialog itself ends the modal loop for wxID_OK.
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(group, 1, wxEXPAND | wxALL, 4);
  top->Add(buttons, 0, wxEXPAND);
  SetSizer(top);
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) {
    m_logic.OnTimer(event.GetId());
    // Once the report is done the walk timer has no more work, but the link timer keeps ticking
    // into the logic until the window goes.
    if (m_logic.IsDone()) m_walkTimer.Stop();
  });
  RestoreConsoleWindow(m_position, m_settings, CReportLogic::WindowName(kind));
  m_walkTimer.Start(CReportLogic::kWalkTimerMs);
  m_linkTimer.Start(CReportLogic::kLinkTimerMs);
}

CWxReportDialog::~CWxReportDialog() {
  m_walkTimer.Stop();
  m_linkTimer.Stop();
  SaveConsoleWindow(m_position, m_settings, CReportLogic::WindowName(m_kind));
}

// Replaces the whole text and returns to the top, so a new text does not keep the old scroll
// position.
void CWxReportDialog::ShowReport(std::string_view text) {
  m_pane->Freeze();
  m_pane->ChangeValue(Wx(text));
  m_pane->SetInsertionPoint(0);
  m_pane->ShowPosition(0);
  m_pane->Thaw();
}

void CWxReportDialog::CloseView() {
  // EndModal is allowed only while the modal loop runs.
  if (IsModal()) EndModal(wxID_CANCEL);
  else Close();
}

void CWxReportDialog::Print() {
  wxPrintDialogData data;
  data.EnablePageNumbers(false);
  data.EnablePrintToFile(false);
  wxPrinter printer(&data);
  CWxReportPrintout printout(WindowTitle(kProductShortName, "Overseer", CConsoleSettings::GetProfileName()),
                             ReportLines(m_logic.Text()));
  // Print also returns false when the user cancels the print dialog, so the message depends on the
  // last error being a real one.
  if (!printer.Print(this, &printout, true) && wxPrinter::GetLastError() == wxPRINTER_ERROR)
    wxMessageBox("The report could not be printed.", GetTitle(), wxOK | wxICON_WARNING, this);
}

// Writes the text the logic holds at this moment to exactly this path; Save adds the extension
// beforehand.
bool CWxReportDialog::SaveTo(const std::string& path) {
  std::string error;
  if (SaveReportFile(path, m_logic.Text(), error)) return true;
  wxMessageBox(Wx("The report could not be saved to " + path + ": " + error), GetTitle(), wxOK | wxICON_WARNING, this);
  return false;
}

void CWxReportDialog::Save() {
  wxFileDialog dialog(this, "Save", wxEmptyString, "ConnectionStatus", "Text Files (*.txt)|*.txt",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  std::string path = dialog.GetPath().utf8_string();
  // "status" becomes "status.txt", while "status.txt" stays as it is. The comparison is
  // case-sensitive, so "status.TXT" becomes "status.TXT.txt". The length test comes first because
  // size() - 4 would wrap around on a shorter path.
  if (path.size() < 4 || path.substr(path.size() - 4) != ".txt") path += ".txt";
  (void)SaveTo(path);
}

}  // namespace orun
