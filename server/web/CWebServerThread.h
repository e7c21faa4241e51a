#pragma once
// The thread that runs the REST interface: idle until the system option
// IP_PORT_FOR_WEB_SERVER_HTTP is set, then it starts the web server (an
// HTTPS port alone starts nothing), frees expired access tokens while it
// runs, and stops the server when its own stop is requested. Each pass of
// the state machine ends with a 100 ms wait (1 s while idle without a port)
// that a stop request cuts short.
//
// The token table lives with the thread object; it is cleared at every
// start of the server. Refused logins are counted by the REST logins'
// throttle and reported here once per interval.
//
// Threads: the application thread calls Configure before Start; the body
// alone changes the state; the token table guards itself.
#include <cstdint>
#include <string>

#include "common/base/CThread.h"
#include "platform/CWakeSignal.h"
#include "server/web/CAccessTokenTable.h"
#include "server/web/CBaseApiResource.h"

namespace orun {

class CConfigurationData;

class CWebServerThread final : public CThread {
 public:
  explicit CWebServerThread(const IClock* tokenClock = nullptr);

  // The store the resources serve, the address of the ready lines and the
  // running server the resources act on and report.
  void Configure(CConfigurationData* configuration, std::string serverAddress, ApiServer server = {});
  CAccessTokenTable& Tokens() { return m_tokens; }

 protected:
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }

 private:
  enum class State { Idle, Starting, Running, Stopping };

  // The count of refused REST logins, once per interval.
  static void ReportRefusedLogins();
  std::uint16_t HttpPort() const;
  std::uint16_t HttpsPort() const;

  CAccessTokenTable m_tokens;
  CConfigurationData* m_configuration = nullptr;
  ApiServer m_server;
  std::string m_serverAddress;
  CWakeSignal m_wake;
};

}  // namespace orun
