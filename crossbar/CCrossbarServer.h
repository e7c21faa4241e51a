#pragma once
// The server as the program runs it: the application thread wired to this
// computer's network cards, the registry store and the program's server
// threads, its failover service with the configuration copy between the
// pair's servers, and its SNMP trap link.
//
// Threads: Start and Stop on the main thread.
#include <memory>
#include <string>

#include "server/app/CApplication.h"
#include "server/app/CServerThreadSet.h"
#include "server/app/CSnmpTrapLink.h"
#include "server/services/IServerRegistry.h"
#include "server/app/INetworkCards.h"
#include "server/failover/CFailoverConfigurationSync.h"

namespace orun {

class CCrossbarServer {
 public:
  explicit CCrossbarServer(ApplicationTiming timing = {});
  ~CCrossbarServer();

  // Starts the application thread on programFolder (ends with '/').
  bool Start(const std::string& programFolder);
  // Stops it and waits for its final shutdown.
  void Stop();
  CApplication& Application() { return *m_application; }

 private:
  CHostNetworkCards m_networkCards;
  CStoredServerRegistry m_registry;
  CServerThreadSet m_serverThreads;
  CSnmpTrapLink m_snmp;
  CFailoverConfigurationSync m_failoverSync;
  std::unique_ptr<CApplication> m_application;
};

}  // namespace orun
