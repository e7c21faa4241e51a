// Time from connecting to the end of the initial configuration (6002) for
// one and for five administration consoles logging in at once over
// loopback, against a full configuration of 20,000 labels: the whole burst
// goes through each session's paced queue while the consoles read it.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "client/CConnectionThread.h"
#include "common/net/AdministrationMessages.h"
#include "common/net/ApplicationIds.h"
#include "common/net/CIpSocket.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageSend.h"
#include "common/records/RecordFields.h"
#include "server/admin/COverseerConnectionHandler.h"
#include "server/services/AdministrationServices.h"
#include "server/config/tests/LargeConfiguration.h"
#include "server/app/ServerHandlers.h"
#include "server/link/CHandlerFactory.h"
#include "server/link/CListeningThread.h"
#include "server/session/tests/SessionTestSupport.h"

namespace {

using namespace orun;

// An upper bound in milliseconds for the listener to come up and for a console to finish, not a
// part of the measured work.
constexpr int kWaitMs = 60000;

// A console that logs in as soon as the handshake is answered and counts
// what it receives until the end of the initial configuration.
class CBenchConsole final : public CConnectionHandler {
 public:
  // Opens the exchange with the application's identity. The login itself waits for the answer,
  // which OnMessage handles.
  void OnConnected() override {
    CConnectionHandler::OnConnected();
    ApplicationIdentityPayload identity{};
    identity.applicationId = kApplicationIdOverseer;
    identity.packedVersion = CSoftwareVersion(4, 3, 3, 1, SoftwarePlatform::WindowsX86).GetPacked();
    (void)QueueMessage<MessageId::APPLICATION_COMPATIBILITY_REQUEST>(*GetOutgoingQueue(), 0, identity);
  }
  // Runs the login as a chain: the compatibility response triggers the login request and returns
  // uncounted, later messages are counted, and ADMIN_LOGIN_COMPLETE wakes the waiter.
  void OnMessage(std::uint16_t id, std::uint16_t, const std::uint8_t*, int) override {
    if (id == Id(MessageId::APPLICATION_COMPATIBILITY_RESPONSE)) {
      // The name and password must equal those CBenchServer writes into its credentials, or the
      // login would not go through.
      AdminLoginRequestPayload request{};
      SetWideField(request.loginName, "admin");
      SetWideField(request.password, "masterpw");
      (void)QueueMessage<MessageId::ADMIN_LOGIN_REQUEST>(*GetOutgoingQueue(), 0, request);
      return;
    }
    // Counted before the lock is taken, so a waiter that sees m_complete also sees this increment,
    // the completing message included.
    ++m_messages;
    if (id != Id(MessageId::ADMIN_LOGIN_COMPLETE)) return;
    {
      std::lock_guard lock(m_mutex);
      m_complete = true;
    }
    m_done.notify_all();
  }
  bool WaitComplete() {
    std::unique_lock lock(m_mutex);
    // The predicate covers a completion that came before the wait began. After kWaitMs without one
    // the result is false.
    return m_done.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_complete; });
  }
  int Messages() const { return m_messages; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_complete = false;
  int m_messages = 0;  // the connection thread's
};

// Ties one console to its socket and thread. A failed connect leaves the thread null, which the
// benchmark tests before it waits.
struct BenchConnection {
  explicit BenchConnection(std::uint16_t port) {
    if (socket.Connect("127.0.0.1", 0, "127.0.0.1", port) != 0) return;
    thread = std::make_unique<CConnectionThread>(socket, console);
    (void)thread->Start();
  }
  ~BenchConnection() {
    if (!thread) return;
    (void)console.Disconnect();
    thread->Stop();
  }
  CBenchConsole console;
  CIpSocket socket;
  // Declared last so that it is destroyed first: the thread was given references to the socket and
  // the console.
  std::unique_ptr<CConnectionThread> thread;
};

class CBenchServer {
 public:
  // Port 0 lets the system pick a free port, which Port() reads back. Configuration, credentials
  // and environment are in place before the listener starts, so no session meets them half filled.
  CBenchServer() : m_listener(0x7F000001u, 0, CHandlerFactory::ForDataPort(orun::MakeServerHandler)) {
    test::BuildLargeConfiguration(*m_world.configuration, {});
    tagClientCredentials* master = m_world.configuration->Credentials().Get(-1);
    SetWideField(master->loginName, "admin");
    SetWideField(master->loginPassword, "masterpw");
    ProcessSessionEnvironment() = m_world.environment;
    AdministrationHandlerFamily().Admit();
    (void)m_listener.Start();
    (void)m_listener.WaitUntilListening(kWaitMs);
  }
  ~CBenchServer() {
    // The listener stops before the process-wide environment is reset, so it accepts no connection
    // against an empty one.
    m_listener.Stop();
    ProcessSessionEnvironment() = SessionEnvironment{};
  }
  std::uint16_t Port() const { return m_listener.GetListeningPort(); }

 private:
  test::CSessionWorld m_world;
  CListeningThread m_listener;
};

void BM_AdministrationLoginBurst(benchmark::State& state) {
  // Static, so the large configuration is built once and before the timed loop, not for each run
  // or argument.
  static CBenchServer server;
  const auto consoles = static_cast<std::size_t>(state.range(0));
  int messages = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<BenchConnection>> connections;
    // All consoles are connected before the first wait, so their logins overlap. Waiting inside
    // this loop would measure them one after another.
    for (std::size_t i = 0; i < consoles; ++i) connections.push_back(std::make_unique<BenchConnection>(server.Port()));
    for (auto& connection : connections) {
      if (!connection->thread || !connection->console.WaitComplete()) {
        state.SkipWithError("a console did not receive its initial configuration");
        return;
      }
      // Overwritten for each console, so the counter shows the messages of one console and not the
      // sum.
      messages = connection->console.Messages();
    }
    // Disconnecting and waiting for the sessions to end are kept out of the measured time.
    state.PauseTiming();
    connections.clear();
    // The next round finds every session slot free again.
    while (AdministrationHandlerFamily().LiveCount() != 0) SleepMs(1);
    state.ResumeTiming();
  }
  state.counters["messages"] = messages;
}
// Real time is what counts here, because the work runs on other threads while the benchmark's own
// thread mostly waits.
BENCHMARK(BM_AdministrationLoginBurst)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
