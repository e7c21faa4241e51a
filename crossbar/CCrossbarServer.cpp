/*
 * Builds the application from the server's own members and registers the failover copy for as long
 * as the server lives.
 */
#include "crossbar/CCrossbarServer.h"

#include "server/failover/CFailoverService.h"

namespace orun {

CCrossbarServer::CCrossbarServer(ApplicationTiming timing) {
  ApplicationServices services;
  services.networkCards = &m_networkCards;
  services.registry = &m_registry;
  services.serverThreads = &m_serverThreads;
  // Runs whenever the application asks for a failover service; it captures this, so the
  // application must not outlive the server.
  services.createFailover = [this] { return std::make_unique<CFailoverService>(m_registry); };
  m_application = std::make_unique<CApplication>(std::move(services), timing);
  SetFailoverSync(&m_failoverSync);
}

CCrossbarServer::~CCrossbarServer() {
  // The application (and its failover links) stops before the copy goes.
  m_application.reset();
  SetFailoverSync(nullptr);
}

bool CCrossbarServer::Start(const std::string& programFolder) { return m_application->StartApplication(programFolder); }

void CCrossbarServer::Stop() { m_application->Stop(); }

}  // namespace orun
