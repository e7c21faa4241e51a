/*
 * Shows an update's progress and passes the user's answers to the logic that drives it. Run and
 * Begin start that logic, which calls back into the view methods here; timer ticks, the Cancel
 * button and the window's close go to it as Tick and Cancel. The logic may have ended by the time
 * Start returns, so both check HasEnded before showing anything.
 */
#include "client/wx/CWxUpdateDialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/wx/CWxClientAreas.h"

namespace orun {
namespace {

// The dialog's size in dialog units.
constexpr int kWidthUnits = 284;
constexpr int kHeightUnits = 79;

}  // namespace

CWxUpdateDialog::CWxUpdateDialog(wxWindow* parent, const wxString& caption, const wxString& programName)
    : wxDialog(parent, wxID_ANY, caption), m_programName(programName), m_timer(this, CUpdateDialogLogic::kTimerId) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Progress"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
  // A range of 1 only holds the place until StartProgress sets the number of blocks.
  m_progress = new wxGauge(this, wxID_ANY, 1);
  top->Add(m_progress, 0, wxEXPAND | wxALL, 8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Downloading:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_file = new wxStaticText(this, wxID_ANY, wxEmptyString);
  row->Add(m_file, 1, wxALIGN_CENTER_VERTICAL);
  row->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 8);
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizer(top);
  // Comes after SetSizer because KeepClientSize reads the sizer's minimum: a layout larger than
  // the converted units wins.
  CWxClientAreas::KeepClientSize(*this, ConvertDialogToPixels(wxSize(kWidthUnits, kHeightUnits)));
  Bind(wxEVT_TIMER, &CWxUpdateDialog::OnTimer, this, CUpdateDialogLogic::kTimerId);
  Bind(wxEVT_BUTTON, &CWxUpdateDialog::OnCancelButton, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CWxUpdateDialog::OnClose, this);
}

CWxUpdateDialog::~CWxUpdateDialog() { m_timer.Stop(); }

int CWxUpdateDialog::Run() {
  m_logic.Start();
  if (!m_logic.HasEnded()) ShowModal();
  // Taken from the logic, not from ShowModal, so it also holds when the dialog was never shown.
  return m_logic.Result() == UpdateDialogResult::Ok ? wxID_OK : wxID_CANCEL;
}

void CWxUpdateDialog::Begin() {
  m_logic.Start();
  if (!m_logic.HasEnded()) Show();
}

int CWxUpdateDialog::Progress() const { return m_progress->GetValue(); }

wxString CWxUpdateDialog::CurrentFileText() const { return m_file->GetLabel(); }

bool CWxUpdateDialog::Ask(const wxString& question) {
  // A question can come before the dialog is shown; the box then stands over the parent instead of
  // a hidden window.
  wxMessageDialog box(IsShown() ? static_cast<wxWindow*>(this) : GetParent(), question, m_programName,
                      wxYES_NO | wxICON_QUESTION);
  return box.ShowModal() == wxID_YES;
}

bool CWxUpdateDialog::AskDownload() { return Ask("An updated version is available. Do you wish to download it?"); }

bool CWxUpdateDialog::AskLaunch() {
  return Ask("The updated version has been downloaded. Do you wish to install it now?");
}

void CWxUpdateDialog::StartProgress(std::uint32_t blocks) {
  m_progress->SetRange(static_cast<int>(blocks));
  m_progress->SetValue(0);
  m_timer.Start(CUpdateDialogLogic::kTickMs);
}

void CWxUpdateDialog::StepProgress() {
  // Stops at the range: with 3 blocks, a fourth step leaves the bar at 3.
  if (m_progress->GetValue() < m_progress->GetRange()) m_progress->SetValue(m_progress->GetValue() + 1);
}

void CWxUpdateDialog::ShowCurrentFile(const std::string& text) {
  m_file->SetLabel(wxString::FromUTF8(text));
  Layout();
}

void CWxUpdateDialog::End(UpdateDialogResult result) {
  m_timer.Stop();
  const int code = result == UpdateDialogResult::Ok ? wxID_OK : wxID_CANCEL;
  // EndModal is valid only inside ShowModal; a dialog shown by Begin, or not shown yet, is hidden
  // instead.
  if (IsModal()) EndModal(code);
  else Hide();
}

void CWxUpdateDialog::OnTimer(wxTimerEvent&) { m_logic.Tick(); }

void CWxUpdateDialog::OnCancelButton(wxCommandEvent&) { m_logic.Cancel(); }

// The event is not skipped, so wxDialog's own close handling does not run beside the logic's
// Cancel.
void CWxUpdateDialog::OnClose(wxCloseEvent&) { m_logic.Cancel(); }

}  // namespace orun
