/*
 * Shows SIP registrations in a window that refreshes while it is open. Timer ticks go to the
 * logic, which sees this dialog as its view and hands it rows through ShowRows. Closing stops the
 * ticks and destroys the window, and the destructor then saves its place and tells the owner.
 */
#include "overseer/wx/CWxSipRegistrationsDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "client/wx/WxListColumns.h"
#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/WxConsoleWindows.h"

namespace orun {
namespace {

constexpr const char* kPositionName = "SipRegistrations";

}  // namespace

CWxSipRegistrationsDialog::CWxSipRegistrationsDialog(wxWindow* parent, IConsoleViewLink& link,
                                                     const tagSystemOptions& options, CConsoleSettings& settings,
                                                     std::function<void()> closed)
    : wxDialog(parent, wxID_ANY,
               Wx(WindowTitle(kProductShortName, "SIP Registrations", CConsoleSettings::GetProfileName())),
               wxDefaultPosition, wxSize(780, 360), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_settings(settings), m_closed(std::move(closed)), m_position(*this, kPositionName, true),
      m_logic(link, *this, options), m_timers(this) {
  m_list = new wxListCtrl(this, 1086, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  LetListScroll(*m_list);
  const std::pair<const char*, int> columns[] = {
      {"User Name", 100}, {"Address of Record", 200}, {"Contact Detail", 350}, {"Expiration Time", 90}};
  for (const auto& [header, width] : columns) AppendWholeColumn(*m_list, header, width);
  auto* external = new wxCheckBox(this, 1145, "Show only external SIP Registrations");
  // SetValue raises no checkbox event, so the logic hears of this setting only when the user
  // clicks; its own starting state has to agree with the tick.
  external->SetValue(true);
  external->Bind(wxEVT_CHECKBOX, [this, external](wxCommandEvent&) { m_logic.SetExternalOnly(external->GetValue()); });
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  // Close() leads to the close handler below, which destroys the window; the toolkit's default for
  // a cancel button would only hide a modeless dialog.
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(external, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  row->AddStretchSpacer();
  row->Add(close, 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(m_list, 1, wxEXPAND | wxALL, 4);
  top->Add(row, 0, wxEXPAND);
  SetSizer(top);
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    // No tick may reach the logic between here and the window's deletion.
    m_timers.Stop();
    Destroy();
  });
  RestoreConsoleWindow(m_position, m_settings, kPositionName);
  // Started last, when the list exists and the timer handler is bound, because a tick may lead to
  // ShowRows.
  m_timers.Start();
}

CWxSipRegistrationsDialog::~CWxSipRegistrationsDialog() {
  // The place is saved here, while the window still exists; the base class takes it down after
  // this body.
  SaveConsoleWindow(m_position, m_settings, kPositionName);
  m_timers.Stop();
  if (m_closed) m_closed();
}

void CWxSipRegistrationsDialog::ShowRows(const std::vector<SipRegistrationRow>& rows) {
  std::vector<std::vector<std::string>> texts;
  texts.reserve(rows.size());
  // The order of the four texts must match the column headers set up in the constructor.
  for (const SipRegistrationRow& r : rows) texts.push_back({r.user, r.addressOfRecord, r.contact, r.expiration});
  ShowListRows(*m_list, texts);
}

}  // namespace orun
