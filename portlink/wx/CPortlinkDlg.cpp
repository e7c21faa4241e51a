/*
 * Shows the device list and turns clicks, timer ticks and posted commands into calls on m_logic,
 * which answers through view methods such as ShowRows and ShowButtons. The constructor builds the
 * controls before Begin starts the logic and then the timers. Stop and a permitted close both go
 * through End, which acts once; the destructor then ends the logic while the controls still exist.
 */
#include "portlink/wx/CPortlinkDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "client/wx/WxListColumns.h"
#include "client/CSessionCore.h"
#include "client/ClientTexts.h"
#include "client/wx/CAboutDlg.h"
#include "platform/wx/CWxClientAreas.h"
#include "client/wx/CWxUpdateDialog.h"
#include "client/wx/CWxWindowPosition.h"
#include "client/wx/WindowFunctions.h"
#include "common/base/CSoftwareVersion.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/wx/CSystemConfigDlg.h"

namespace orun {
namespace {

// The values are column positions, so they must keep the order of the AppendWholeColumn calls in
// BuildControls.
enum Column { kLoginColumn, kTalkListenColumn, kStatusColumn };
// The status column's width while every status fits in it.
constexpr int kStatusWidth = 230;

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
wxColour FromBgr(std::uint32_t bgr) { return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

// The logic receives this window as its view while the control pointers are still null, so its
// view calls must wait until BuildControls has run.
CPortlinkDlg::CPortlinkDlg(IPortlinkDevices& devices, std::function<void()> driverReset)
    : wxDialog(nullptr, wxID_ANY, kCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX),
      m_logic(*this, devices, std::move(driverReset)) {
  BuildControls();
  CWxClientAreas::KeepClientSize(*this, wxSize(560, 380));
  SetWindowTitle(*this, GetProfileName());
  m_position = std::make_unique<CWxWindowPosition>(*this, CDeviceRegistry::kMainWindow, true);
  CDeviceRegistry profile(CDeviceRegistry::kProfileKey);
  m_position->Restore(ReadWindowPosition(
      [&](const std::string& name, std::uint32_t& value) { return profile.ReadDword(name, value); },
      CDeviceRegistry::kMainWindow));
  Bind(wxEVT_TIMER, &CPortlinkDlg::OnTimer, this);
  Bind(wxEVT_CHAR_HOOK, &CPortlinkDlg::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CPortlinkDlg::OnClose, this);
}

void CPortlinkDlg::Begin() {
  m_logic.Start();
  for (std::size_t i = 0; i < m_timers.size(); ++i) {
    // The id comes back in OnTimer's event, by which the logic tells the timers apart. m_timers
    // has the size of kTimers, so one index serves both.
    m_timers[i].SetOwner(this, CPortlinkDlgLogic::kTimers[i].id);
    m_timers[i].Start(CPortlinkDlgLogic::kTimers[i].ms);
  }
}

// The order counts: the timers stop first so that no tick reaches an ended logic, and Destroy runs
// while the list and buttons can still be written to, as wxWidgets deletes child windows later, in
// the base class.
CPortlinkDlg::~CPortlinkDlg() {
  for (wxTimer& timer : m_timers) timer.Stop();
  m_logic.Destroy();
  CDeviceRegistry(CDeviceRegistry::kProfileKey).SetWindowPosition(CDeviceRegistry::kMainWindow, m_position->RectToSave(), true);
}

void CPortlinkDlg::BuildControls() {
  m_list = new wxListCtrl(this, 1048, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  AppendWholeColumn(*m_list, "Login Name", 100);
  AppendWholeColumn(*m_list, "Talk/Listen Name", 150);
  AppendWholeColumn(*m_list, "Status", kStatusWidth);
  // The columns may scroll: the list's own minimum would not fit the
  // window's 560 pixels beside the buttons.
  m_list->SetMinSize(wxSize(200, 150));
  m_list->Bind(wxEVT_LEFT_DOWN, &CPortlinkDlg::OnListClick, this);
  m_list->Bind(wxEVT_LEFT_DCLICK, &CPortlinkDlg::OnListClick, this);  // a quick second click is a click too
  m_list->Bind(wxEVT_MOTION, &CPortlinkDlg::OnListMotion, this);

  m_add = new wxButton(this, 1049, "Add");
  m_edit = new wxButton(this, 1053, "Edit");
  m_delete = new wxButton(this, 1047, "Delete");
  auto* selected = new wxStaticBoxSizer(wxVERTICAL, this, "Selected Device(s)");
  m_login = new wxButton(selected->GetStaticBox(), 1051, "LOGIN / LOGOUT");
  m_automatic = new wxCheckBox(selected->GetStaticBox(), 1046, "Login Automatically");
  m_statistics = new wxButton(selected->GetStaticBox(), 1050, "Statistics...");
  selected->Add(m_login, 0, wxEXPAND | wxALL, 2);
  selected->Add(m_automatic, 0, wxALL, 2);
  selected->Add(m_statistics, 0, wxEXPAND | wxALL, 2);
  auto* all = new wxStaticBoxSizer(wxVERTICAL, this, "All Devices");
  m_loginAll = new wxButton(all->GetStaticBox(), 1052, "LOGIN / LOGOUT");
  all->Add(m_loginAll, 0, wxEXPAND | wxALL, 2);
  m_configure = new wxButton(this, 1045, "Configure...");
  m_about = new wxButton(this, wxID_ABOUT, "About...");

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  for (wxWindow* button : {static_cast<wxWindow*>(m_add), static_cast<wxWindow*>(m_edit), static_cast<wxWindow*>(m_delete)}) {
    buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 4);
  }
  buttons->Add(selected, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(all, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->AddStretchSpacer();
  buttons->Add(m_configure, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(m_about, 0, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(m_list, 1, wxEXPAND | wxALL, 6);
  sizer->Add(buttons, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 6);
  SetSizer(sizer);
  FitStatusColumn();

  // Binds a button to a logic method without arguments. The inner handler outlives this call, so
  // it captures the method pointer by value.
  const auto on = [this](wxButton* button, void (CPortlinkDlgLogic::*action)()) {
    button->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { (m_logic.*action)(); });
  };
  on(m_add, &CPortlinkDlgLogic::OnAdd);
  on(m_edit, &CPortlinkDlgLogic::OnEdit);
  on(m_delete, &CPortlinkDlgLogic::OnDelete);
  on(m_login, &CPortlinkDlgLogic::OnLoginSelected);
  on(m_statistics, &CPortlinkDlgLogic::OnStatistics);
  on(m_loginAll, &CPortlinkDlgLogic::OnLoginAll);
  m_configure->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunNetworkSettings(); });
  m_about->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunAbout(); });
  m_automatic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { m_logic.OnAutomaticLogin(event.IsChecked()); });
}

// Builds the list anew, so a row's index is its place in rows. Each item is inserted empty first
// because ShowRow can fill only an existing one; the highlight is lost with the old items until
// SelectRow sets it.
void CPortlinkDlg::ShowRows(const std::vector<PortlinkRow>& rows) {
  m_list->DeleteAllItems();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    m_list->InsertItem(static_cast<long>(i), wxString());
    ShowRow(static_cast<int>(i), rows[i]);
  }
}

void CPortlinkDlg::ShowRow(int index, const PortlinkRow& row) {
  m_list->SetItemData(index, row.device);
  m_list->SetItem(index, kLoginColumn, wxString::FromUTF8(row.loginName));
  m_list->SetItem(index, kTalkListenColumn, wxString::FromUTF8(row.talkListenName));
  const wxString status = wxString::FromUTF8(row.status);
  // FitStatusColumn measures every row, so it runs only when this text has changed.
  if (m_list->GetItemText(index, kStatusColumn) != status) {
    m_list->SetItem(index, kStatusColumn, status);
    FitStatusColumn();
  }
  m_list->SetItemTextColour(index, FromBgr(row.colour));
}

void CPortlinkDlg::FitStatusColumn() {
  // A cause is read whole: the column grows to the longest status (the list
  // scrolls sideways past its edge, the row's tooltip shows it too) and is
  // never narrower than it starts. The window keeps its size.
  int widest = kStatusWidth;
  for (long i = 0; i < m_list->GetItemCount(); ++i) {
    // 16 pixels go on top of the text: a text of 250 pixels asks for 266, one of 200 asks for 216
    // and leaves the column at 230.
    widest = std::max(widest, m_list->GetTextExtent(m_list->GetItemText(i, kStatusColumn)).GetWidth() + 16);
  }
  if (m_list->GetColumnWidth(kStatusColumn) != widest) m_list->SetColumnWidth(kStatusColumn, widest);
}

void CPortlinkDlg::SelectRow(int index) {
  for (long i = 0; i < m_list->GetItemCount(); ++i) {
    // The mask limits the change to the selected state. An index that matches no row, such as -1,
    // clears the highlight everywhere.
    m_list->SetItemState(i, i == index ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
}

void CPortlinkDlg::ShowButtons(const PortlinkButtons& buttons) {
  m_edit->Enable(buttons.edit);
  m_delete->Enable(buttons.remove);
  m_login->Enable(buttons.login);
  m_automatic->Enable(buttons.login);
  // SetValue sends no wxEVT_CHECKBOX, so showing the state does not come back as a call of
  // OnAutomaticLogin.
  m_automatic->SetValue(buttons.automaticLogin);
  m_statistics->Enable(buttons.statistics);
  m_add->Enable(buttons.add);
  m_loginAll->Enable(buttons.loginAll);
}

bool CPortlinkDlg::Ask(const std::string& question) {
  return wxMessageBox(wxString::FromUTF8(question), CPortlinkDlgLogic::kQuestionTitle, wxYES_NO | wxICON_QUESTION, this) ==
         wxYES;
}

void CPortlinkDlg::RunNetworkSettings() {
  CSystemConfigDlg dialog(this);
  (void)dialog.ShowModal();
}

void CPortlinkDlg::RunAbout() {
  CAboutDlg about(this, MakeAboutBoxTexts("Portlink", CSoftwareVersion(true).Format()), wxNullBitmap);
  (void)about.ShowModal();
}

UpdateDialogResult CPortlinkDlg::RunUpdateDialog(IUpdateDownload& download) {
  CWxUpdateDialog dialog(this, "Portlink Update", "Portlink");
  dialog.SetHandler(&download);
  return dialog.Run() == wxID_OK ? UpdateDialogResult::Ok : UpdateDialogResult::Cancel;
}

void CPortlinkDlg::PostCommand(int id, std::int32_t value) {
  if (id != CSessionCore::kAudioSettingsCommand) return;
  // CallAfter queues the call for the user-interface thread, where the logic and the controls are
  // used; value is copied because the caller may have returned by then.
  CallAfter([this, value] { m_logic.OnAudioSettings(value); });
}

void CPortlinkDlg::OnListClick(wxMouseEvent& event) {
  int flags = 0;
  const long row = m_list->HitTest(event.GetPosition(), flags);
  if (row != wxNOT_FOUND) m_logic.OnRowActivated(static_cast<int>(row));
  // The logic's selection is the list's: the native one is not taken.
}

void CPortlinkDlg::OnListMotion(wxMouseEvent& event) {
  // The row under the pointer tells its status whole in a tooltip.
  int flags = 0;
  const long row = m_list->HitTest(event.GetPosition(), flags);
  const wxString tip = row == wxNOT_FOUND ? wxString() : m_list->GetItemText(row, kStatusColumn);
  // Compared first, so that moving within one row does not set the same tooltip again with each
  // motion event.
  if (m_list->GetToolTipText() != tip) m_list->SetToolTip(tip);
  event.Skip();
}

void CPortlinkDlg::OnTimer(wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); }

// The hook sees a key before the focused control does; returning without Skip ends the key's way
// here, while other keys go on as usual.
void CPortlinkDlg::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) return;  // Escape does not close the window
  event.Skip();
}

// A close that cannot be vetoed skips CanClose. The event is not passed on, so wxDialog's own
// close handling does not run and End alone finishes the window.
void CPortlinkDlg::OnClose(wxCloseEvent& event) {
  if (event.CanVeto() && !m_logic.CanClose()) {
    event.Veto();
    return;
  }
  End(wxID_CANCEL);
}

void CPortlinkDlg::Stop() { End(wxID_OK); }

void CPortlinkDlg::End(int code) {
  // A second end, such as a stop signal after the user's close, changes nothing: the first code
  // stands.
  if (m_ended) return;
  m_ended = true;
  for (wxTimer& timer : m_timers) timer.Stop();
  if (!m_loop.Running()) Hide();  // shown without Run
  m_loop.End(code);               // a Run after it returns at once
}

void CPortlinkDlg::Run() { (void)m_loop.Run(); }

}  // namespace orun
