/*
 * Runs the web server from a small state machine that makes one step per pass. Idle waits for an
 * HTTP port, Starting reads the settings and starts the server, Running tends the tokens and
 * reports refused logins, and Stopping leads back to Idle. The thread ends only from Idle, so a
 * server that was started is stopped first.
 */
#include "server/web/CWebServerThread.h"

#include "common/log/ActivityLog.h"
#include "platform/File.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ServerRegistry.h"
#include "server/link/CLoginThrottle.h"
#include "server/web/CWebServer.h"

namespace orun {
namespace {

constexpr int kPassMs = 100;
// Added to the pass wait while no port is set: 900 + 100 ms make one second.
constexpr int kIdleExtraMs = 900;

}  // namespace

CWebServerThread::CWebServerThread(const IClock* tokenClock)
    : CThread("Web Server Thread"), m_tokens(tokenClock) {}

void CWebServerThread::Configure(CConfigurationData* configuration, std::string serverAddress, ApiServer server) {
  m_configuration = configuration;
  m_server = server;
  m_serverAddress = std::move(serverAddress);
}

std::uint16_t CWebServerThread::HttpPort() const {
  // Without a configuration the port reads as 0, which keeps the thread in Idle.
  return m_configuration ? m_configuration->System().Options().webServerHttpPort : 0;
}

std::uint16_t CWebServerThread::HttpsPort() const {
  return m_configuration ? m_configuration->System().Options().webServerHttpsPort : 0;
}

void CWebServerThread::ReportRefusedLogins() {
  CIntervalTally& refusals = CLoginThrottle::ForRestLogins().Refusals();
  // A result of 0 logs nothing, so a quiet interval leaves no line.
  if (const std::uint64_t refused = refusals.TakeIfDue(); refused > 0) {
    LogActivity("[Web Server]: %llu administrator login(s) refused within %u s for an invalid login name and password",
                static_cast<unsigned long long>(refused), refusals.IntervalMs() / 1000);
  }
}

void CWebServerThread::Thread() {
  // Takes the configuration and the server as Configure left them; a later Configure would not
  // reach this object. The ports and file names are read in Starting instead.
  CWebServer server(ApiContext{m_configuration, &m_tokens, m_server});
  State state = State::Idle;
  for (;;) {
    switch (state) {
      case State::Idle:
        if (IsStopRequested()) return;
        if (HttpPort() != 0) {
          state = State::Starting;
        } else {
          m_wake.WaitFor(kIdleExtraMs);
        }
        break;
      case State::Starting: {
        WebServerSettings settings;
        settings.httpPort = HttpPort();
        settings.httpsPort = HttpsPort();
        settings.serverAddress = m_serverAddress;
        settings.dataFolder = CrossbarDataFolder();
        settings.certificateFile = GetWebServerCertificateFile();
        settings.privateKeyFile = GetWebServerPrivateKeyFile();
        // A failed start serves nothing and is not tried again until the next
        // start of the thread; the thread stays stoppable.
        server.Start(settings);
        // Entered whatever Start returned. The port is not looked at again while running, so a
        // changed port waits for the next start.
        state = State::Running;
        break;
      }
      case State::Running:
        if (IsStopRequested()) {
          state = State::Stopping;
        } else {
          m_tokens.CheckTokens();
          ReportRefusedLogins();
        }
        break;
      case State::Stopping:
        server.Stop();
        state = State::Idle;
        break;
    }
    // After a stop request no pass waits: Running, Stopping and Idle follow each other directly to
    // the return.
    if (!IsStopRequested()) m_wake.WaitFor(kPassMs);
  }
}

}  // namespace orun
