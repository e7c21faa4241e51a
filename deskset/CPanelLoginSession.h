#pragma once
// The login dialog's view of the panel's session (CPanelSession): the
// dialog starts a login and follows it on its timer; an update Crossbar
// offers on the way is run here, through the update dialog the program
// gives, and its end handed back to the session.
//
// Threads: the user-interface thread only. The update dialog runs modally
// inside Progress; a Progress asked meanwhile (the login dialog's timer
// keeps ticking in the nested loop) answers Running and touches nothing.
#include <functional>
#include <string>

#include "client/CPanelSession.h"
#include "client/IUpdateDialogView.h"
#include "deskset/ILoginDialogSession.h"

namespace orun {

class IUpdateDownload;

class CPanelLoginSession final : public ILoginDialogSession {
 public:
  // Runs the update dialog on the offered download to its end.
  using UpdateDialogRunner = std::function<UpdateDialogResult(IUpdateDownload& download)>;

  // session outlives this.
  CPanelLoginSession(CPanelSession& session, UpdateDialogRunner runUpdateDialog)
      : m_session(session), m_runUpdateDialog(std::move(runUpdateDialog)) {}

  void Reset() override { m_session.Reset(0); }
  void RequestReconnect() override { m_session.RequestReconnect(); }
  bool IsReconnectDue() override { return m_session.IsReconnectDue(); }
  void SetReconnectSuspended(bool suspended) override { m_session.SetReconnectSuspended(suspended); }
  int State() override { return static_cast<int>(m_session.GetState()); }
  void StartLogin(const std::string& name, const std::string& password) override;
  LoginAttemptProgress Progress() override;
  std::string ErrorText() override { return m_session.GetErrorText(); }
  void SetFailed(const std::string& errorText) override { m_session.SetFailed(errorText); }

 private:
  CPanelSession& m_session;
  UpdateDialogRunner m_runUpdateDialog;
  bool m_updateDialogRunning = false;
};

}  // namespace orun
