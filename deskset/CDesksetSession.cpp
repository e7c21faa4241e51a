/*
 * Ties the client tables, the link and the session together for one program run, and takes them
 * down again by logging out, disconnecting and waiting for the links to end.
 */
#include "deskset/CDesksetSession.h"

#include "common/base/CSoftwareVersion.h"
#include "common/link/CLink.h"
#include "common/net/ApplicationIds.h"
#include "deskset/DesksetProgram.h"
#include "deskset/PanelModel.h"

namespace orun {
namespace {

ClientProgramIdentity DesksetIdentity() {
  ClientProgramIdentity identity;
  identity.applicationId = kApplicationIdDeskset;
  identity.packedVersion = CSoftwareVersion(true).GetPacked();
  identity.shortName = "DSK";
  identity.commandLine = RelaunchCommandLine(TheDesksetProgram().commandLine);
  return identity;
}

}  // namespace

CDesksetSession::CDesksetSession(CProfileSettings& profile, IAudioDevices& devices)
    : m_link(DesksetIdentity(), m_tables, profile, GetPanelModel(), TheDesksetProgram().dataFolder),
      m_session(m_link, m_tables, profile, devices) {}

CDesksetSession::~CDesksetSession() {
  // The logout needs the link still connected, so it goes first. The members follow after this
  // body in reverse order: session, link, tables.
  m_session.Logout();
  m_link.Disconnect();
  CLink::ShutdownLinks();  // waits until the thread has deleted itself
}

}  // namespace orun
