/*
 * Runs a small modal window until the operator logs out or closes it. The button and the close
 * event both lead to End, which records the result, calls the logout handler and ends the modal
 * loop; Run then returns that result.
 */
#include "deskset/wx/CWxPanelStandIn.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "client/wx/WindowFunctions.h"
#include "deskset/wx/DesksetIcons.h"

namespace orun {

CWxPanelStandIn::CWxPanelStandIn(std::function<void()> logout)
    : wxDialog(nullptr, wxID_ANY, "Deskset"), m_logout(std::move(logout)) {
  SetWindowTitle(*this);
  SetIcons(DesksetIcons());
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Logged in."), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 16);
  auto* logoutButton = new wxButton(this, wxID_ANY, "Logout");
  sizer->Add(logoutButton, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 16);
  SetSizerAndFit(sizer);
  logoutButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(PanelResult::LoggedOut); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(PanelResult::Closed); });
}

PanelResult CWxPanelStandIn::Run() {
  ShowModal();
  return m_result;
}

void CWxPanelStandIn::End(PanelResult result) {
  if (m_ended) return;
  // Set before the handler runs, so a second event arriving during logout cannot log out twice or
  // change the result.
  m_ended = true;
  m_result = result;
  if (m_logout) m_logout();
  if (IsModal()) EndModal(result == PanelResult::LoggedOut ? wxID_OK : wxID_CANCEL);
}

}  // namespace orun
