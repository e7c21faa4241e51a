#pragma once
// Deskset's one session with Crossbar and what it runs on: the client
// tables, the link (the panels' server connection handler on its TCP
// socket, announcing Deskset with its version, client type and the command
// line an update's relaunch gets) and the CPanelSession the login dialog
// and the panel drive. It lives for the whole run.
//
// Threads: the user-interface thread; the link's connection thread is ended
// and waited for before the parts go.
#include <memory>

#include "client/CClientConfigurationData.h"
#include "client/CPanelLink.h"
#include "client/CPanelSession.h"
#include "client/CServerConnectionHandler.h"
#include "client/CServerConnectionLoginSubHandler.h"

namespace orun {

class CProfileSettings;
class IAudioDevices;

class CDesksetSession {
 public:
  // After StartDesksetProgram; profile and devices outlive this.
  CDesksetSession(CProfileSettings& profile, IAudioDevices& devices);
  ~CDesksetSession();
  CDesksetSession(const CDesksetSession&) = delete;
  CDesksetSession& operator=(const CDesksetSession&) = delete;

  CPanelSession& Session() { return m_session; }
  IPanelLink& Link() { return m_link; }
  CClientConfigurationData& Tables() { return m_tables; }

 private:
  using CDesksetLink = CPanelLink<CServerConnectionHandler<CServerConnectionLoginSubHandler>>;

  CClientConfigurationData m_tables;
  CDesksetLink m_link;
  CPanelSession m_session;
};

}  // namespace orun
