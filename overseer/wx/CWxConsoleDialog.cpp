/*
 * Runs a configuration dialog modally while a timer watches the session. Run places the window,
 * starts the timer, waits for the modal end and then saves the placement of a dialog that has a
 * place name. A lost login ends it as Cancel, so Run returns false.
 */
#include "overseer/wx/CWxConsoleDialog.h"

#include "client/wx/CWxWindowPosition.h"
#include "client/wx/WindowFunctions.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/IConsoleDialogSession.h"

namespace orun {
CWxConsoleDialog::CWxConsoleDialog(wxWindow* parent, const char* caption, IConsoleDialogSession& session,
                                   CConsoleSettings& settings, std::string placeName)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | (placeName.empty() ? 0 : wxRESIZE_BORDER)),
      m_session(session),
      m_settings(settings),
      m_placeName(std::move(placeName)),
      m_loggedOutTimer(this, kLoggedOutTimer) {
  SetWindowTitle(*this, CConsoleSettings::GetProfileName());
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    // EndModal is valid only during a modal run, hence the test for it.
    if (!m_session.IsLoggedIn() && IsModal()) EndModal(wxID_CANCEL);
  }, kLoggedOutTimer);
}

CWxConsoleDialog::~CWxConsoleDialog() { m_loggedOutTimer.Stop(); }

bool CWxConsoleDialog::Run() {
  if (!m_placeName.empty()) {
    // Made here and not in the constructor, as a derived class has added its controls by now.
    m_place = std::make_unique<CWxWindowPosition>(*this, m_placeName, true);
    m_place->Restore(m_settings.GetWindowPosition(m_placeName));
  } else {
    CentreOnParent();
  }
  m_loggedOutTimer.Start(kLoggedOutTimerMs);
  const bool ok = ShowModal() == wxID_OK;
  m_loggedOutTimer.Stop();
  if (m_place) (void)m_settings.SetWindowPosition(m_placeName, m_place->RectToSave(), true);
  m_place.reset();
  return ok;
}

}  // namespace orun
