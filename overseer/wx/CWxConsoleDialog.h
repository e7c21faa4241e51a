#pragma once
// The base of the console's modal configuration dialogs: the caption
// decorated with the product and the profile, timer 10005 ending the dialog
// as Cancel once the session is no longer logged in (nothing is sent then),
// and for resizable dialogs the placement restored on opening and saved on
// closing under the dialog's name.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>
#include <string>

namespace orun {

class CConsoleSettings;
class CWxWindowPosition;
class IConsoleDialogSession;

class CWxConsoleDialog : public wxDialog {
 public:
  static constexpr int kLoggedOutTimer = 10005;
  static constexpr int kLoggedOutTimerMs = 100;

  // placeName empty: a fixed-size dialog whose placement is not kept.
  CWxConsoleDialog(wxWindow* parent, const char* caption, IConsoleDialogSession& session, CConsoleSettings& settings,
                   std::string placeName = {});
  ~CWxConsoleDialog() override;

  // Shows the dialog modally; true for OK.
  bool Run();

 private:
  IConsoleDialogSession& m_session;
  CConsoleSettings& m_settings;
  std::string m_placeName;
  std::unique_ptr<CWxWindowPosition> m_place;
  wxTimer m_loggedOutTimer;
};

}  // namespace orun
