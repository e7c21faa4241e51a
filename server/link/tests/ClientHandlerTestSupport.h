#pragma once
// A small Crossbar for client-handler tests: a configuration with panel and
// device clients, their sessions, and (for loopback tests) a data-port
// listener whose client handlers use this world; plus a test client built
// from client/ that logs in and keeps every message it receives.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/CConnectionThread.h"
#include "client/LoginRequest.h"
#include "common/net/ApplicationIds.h"
#include "common/net/CIpSocket.h"
#include "common/base/CSoftwareVersion.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageSend.h"
#include "common/records/RecordFields.h"
#include "platform/Clock.h"
#include "server/link/CHandlerFamily.h"
#include "server/link/CListeningThread.h"
#include "server/link/ClientHandlerServices.h"
#include "server/session/tests/SessionTestSupport.h"
#include "tests/support/WaitFor.h"
#include "tests/support/Loopback.h"

namespace orun::test {

// Waits end as soon as what they wait for happens; the bound only has to
// survive a loaded machine running sanitizer builds.
inline constexpr int kWaitMs = kDefaultWaitMs;
inline constexpr std::uint8_t kPanelType = 10;
inline constexpr std::uint8_t kPortlinkType = 50;

inline std::uint32_t PackedVersion(int major, int minor, int third, int fourth,
                                   SoftwarePlatform platform = SoftwarePlatform::WindowsX86) {
  return CSoftwareVersion(static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor),
                          static_cast<std::uint16_t>(third), static_cast<std::uint16_t>(fourth), platform)
      .GetPacked();
}

// The configuration and sessions a client handler serves.
class CClientWorld : public CSessionWorld {
 public:
  // A client with credentials, panel options and audio settings.
  std::int16_t AddLoginClient(int client, std::uint8_t type, const std::string& name, const std::string& password) {
    const std::int16_t id = AddClient(client, type, name);
    tagClientCredentials* credentials = configuration->Credentials().Get(client);
    SetWideField(credentials->loginName, name);
    SetWideField(credentials->loginPassword, password);
    configuration->Credentials().RaiseCount(client);
    configuration->InitClientOptions(client);
    configuration->AudioSettings().Get(client)->encodeSampleRateHz = 16000;
    Session(client);
    return id;
  }
  tagPanelClientOptions& Panel(int client) { return *configuration->ClientOptions().Panel(client); }
  tagSelectorAssignments& Selectors(int client) { return *configuration->SelectorAssignments().Get(client); }
  void AddSelector(int client, std::int16_t labelId, std::uint8_t type) {
    tagSelectorAssignments& block = Selectors(client);
    block.entries[block.selectorCount] = tagSelectorAssignment{};
    block.entries[block.selectorCount].labelId = labelId;
    block.entries[block.selectorCount].type = type;
    ++block.selectorCount;
  }

  CStandInClientHandlerServices services;
};

// A panel's login request handed straight to a handler driven on this thread.
inline void SendLoginRequest(CConnectionHandler& handler, const std::string& name, const std::string& password) {
  LoginRequestPayload request{};
  char16_t wide[21];
  Utf8ToField(name, wide, 21);
  std::memcpy(request.loginName, wide, sizeof request.loginName);
  Utf8ToField(password, wide, 21);
  std::memcpy(request.password, wide, sizeof request.password);
  handler.OnMessage(Id(MessageId::CLIENT_LOGIN_REQUEST), 0, reinterpret_cast<const std::uint8_t*>(&request),
                    sizeof request);
}

// Points the process's environment at a world for the handlers a listener makes.
class CProcessWorldScope {
 public:
  explicit CProcessWorldScope(const SessionEnvironment& environment) : m_saved(ProcessSessionEnvironment()) {
    ProcessSessionEnvironment() = environment;
    ClientHandlerFamily().Admit();
  }
  ~CProcessWorldScope() {
    // Every family's handlers read the environment (a console's handler at
    // its creation on a link loop): all of them gone before it changes.
    WaitFor([] {
      return ClientHandlerFamily().LiveCount() == 0 && AdministrationHandlerFamily().LiveCount() == 0 &&
             FailoverHandlerFamily().LiveCount() == 0 && TallyHandlerFamily().LiveCount() == 0;
    });
    ProcessSessionEnvironment() = m_saved;
  }

 private:
  SessionEnvironment m_saved;
};

struct ReceivedMessage {
  std::uint16_t id;
  std::uint16_t parameter;
  std::vector<std::uint8_t> payload;
};

// A panel program: sends its identity when connected and keeps everything received.
class CTestClient final : public CConnectionHandler {
 public:
  explicit CTestClient(std::uint32_t applicationId = kApplicationIdDeskset,
                       std::uint32_t packedVersion = PackedVersion(4, 3, 3, 1))
      : m_applicationId(applicationId), m_packedVersion(packedVersion) {}

  void OnConnected() override {
    CConnectionHandler::OnConnected();
    AskCompatibility();
  }
  // The server link answers this at any time: a round trip through its loop.
  void AskCompatibility() {
    ApplicationIdentityPayload identity{};
    identity.applicationId = m_applicationId;
    identity.packedVersion = m_packedVersion;
    (void)QueueMessage<MessageId::APPLICATION_COMPATIBILITY_REQUEST>(*GetOutgoingQueue(), 0, identity);
  }
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override {
    std::lock_guard lock(m_mutex);
    m_received.push_back({id, parameter, std::vector<std::uint8_t>(payload, payload + length)});
  }

  // The login request as the client sends it; domain logins encipher the name.
  void Login(const std::string& name, const std::string& password, bool domain = false) {
    LoginRequestPayload request;
    EXPECT_TRUE(BuildLoginRequest(kPanelType, name, password, domain, GetLocalPort(), request));
    Send(MessageId::CLIENT_LOGIN_REQUEST, 0, &request, sizeof request);
  }
  void Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
    EXPECT_TRUE(GetOutgoingQueue()->PushMessage(Id(id), parameter, payload, length));
  }
  void SendTalk(MessageId id, int labelId) {
    TalkListenPayload talk{labelId};
    Send(id, 0, &talk, sizeof talk);
  }

  std::vector<ReceivedMessage> Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
  }
  bool Has(MessageId id) const { return Count(id) > 0; }
  int Count(MessageId id) const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& m : m_received) n += m.id == Id(id) ? 1 : 0;
    return n;
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_received.clear();
  }

 private:
  std::uint32_t m_applicationId;
  std::uint32_t m_packedVersion;
  mutable std::mutex m_mutex;
  std::vector<ReceivedMessage> m_received;
};

// One client connection to a listener: socket, client handler and its thread.
class CTestConnection {
 public:
  // from: the loopback address the link is made from.
  CTestConnection(std::uint16_t port, std::uint32_t applicationId = kApplicationIdDeskset,
                  std::uint32_t packedVersion = PackedVersion(4, 3, 3, 1), const char* from = "127.0.0.1")
      : client(applicationId, packedVersion) {
    EXPECT_EQ(m_socket.Connect(from, 0, "127.0.0.1", port), 0);
    m_thread = std::make_unique<CConnectionThread>(m_socket, client);
    EXPECT_TRUE(m_thread->Start());
    EXPECT_TRUE(WaitFor([&] { return client.Has(MessageId::APPLICATION_COMPATIBILITY_RESPONSE); }));
  }
  ~CTestConnection() { Close(); }
  void Close() {
    if (!m_thread) return;
    client.Disconnect();
    m_thread->Stop();
    m_thread.reset();
  }

  CTestClient client;

 private:
  CIpSocket m_socket;
  std::unique_ptr<CConnectionThread> m_thread;
};

// The compatibility round trips link completes, one after another, before
// done() holds; each is awaited at most kWaitMs. A link whose loop is held
// up completes none meanwhile.
inline int RoundTripsUntil(CTestConnection& link, const std::function<bool()>& done) {
  int trips = 0;
  while (!done()) {
    const int answers = link.client.Count(MessageId::APPLICATION_COMPATIBILITY_RESPONSE);
    link.client.AskCompatibility();
    if (!WaitFor([&] { return link.client.Count(MessageId::APPLICATION_COMPATIBILITY_RESPONSE) > answers; })) break;
    if (!done()) ++trips;
  }
  return trips;
}

// A data-port listener on 127.0.0.1 for a world, its handlers from make.
class CTestServer {
 public:
  explicit CTestServer(CClientWorld& world, HandlerMaker make = MakeClientHandler)
      : m_scope(world.environment), m_listener(kLoopbackHost, 0, CHandlerFactory::ForDataPort(make)) {
    EXPECT_TRUE(m_listener.Start());
    EXPECT_TRUE(m_listener.WaitUntilListening(kWaitMs));
  }
  ~CTestServer() { m_listener.Stop(); }
  std::uint16_t Port() const { return m_listener.GetListeningPort(); }

 private:
  CProcessWorldScope m_scope;
  CListeningThread m_listener;
};

}  // namespace orun::test
