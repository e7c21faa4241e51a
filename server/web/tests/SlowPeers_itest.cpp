// Peers that open a request and send it a line at a time, never finishing
// it, or guess passwords in loops, against the REST interface on loopback
// from several addresses: they hold no worker past the request deadline, are
// bounded per address and in all with places left for other addresses, and
// leave a real request (curl) answered at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "server/web/CHttpListener.h"
#include "server/web/tests/WebTestSupport.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using Clock = std::chrono::steady_clock;

// A connection from a chosen loopback address that begins a request and
// adds a header line at each Drip.
class CDripPeer {
 public:
  CDripPeer(const char* fromAddress, std::uint16_t port) : CDripPeer(fromAddress, port, true) {}
  CDripPeer(const char* fromAddress, std::uint16_t port, bool startDrip) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, fromAddress, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                  connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    if (startDrip) Send("POST /api/v1/authentication HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n");
  }
  // A peer that first has a whole request answered, so the server has
  // taken its connection on before the drip begins: the listener's workers
  // take new connections in no set order.
  struct ServedFirst {};
  CDripPeer(const char* fromAddress, std::uint16_t port, ServedFirst) : CDripPeer(fromAddress, port, false) {
    Send("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    pollfd entry{m_fd, POLLIN, 0};
    char bytes[4096];
    m_served = poll(&entry, 1, 10000) == 1 && recv(m_fd, bytes, sizeof bytes, 0) > 0;
    Send("POST /api/v1/authentication HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n");
  }
  ~CDripPeer() { close(m_fd); }
  CDripPeer(const CDripPeer&) = delete;
  CDripPeer& operator=(const CDripPeer&) = delete;

  bool Connected() const { return m_connected; }
  bool Served() const { return m_served; }
  void Drip() { Send("X-Drip: 1\r\n"); }
  // A whole login with a wrong password, on a peer made without a drip.
  void Guess() {
    const std::string body = R"({"LOGIN_NAME":"admin","LOGIN_PASSWORD":"guess"})";
    Send("POST /api/v1/authentication HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  // True when the server closed the connection within timeoutMs.
  bool Closed(int timeoutMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd entry{m_fd, POLLIN, 0};
      if (left < 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) return false;
      char bytes[512];
      const ssize_t got = recv(m_fd, bytes, sizeof bytes, 0);
      if (got <= 0) return true;  // an answer before the close is kept in Answer
      m_answer.append(bytes, static_cast<std::size_t>(got));
    }
  }
  const std::string& Answer() const { return m_answer; }

 private:
  void Send(const std::string& text) { (void)send(m_fd, text.data(), text.size(), MSG_NOSIGNAL); }

  const int m_fd;
  bool m_connected = false;
  bool m_served = false;
  std::string m_answer;
};

// Drippers kept dripping every 200 ms by a thread of their own.
class CDripCrowd {
 public:
  CDripCrowd(const char* fromAddress, std::uint16_t port, int count) {
    for (int i = 0; i < count; ++i) m_peers.push_back(std::make_unique<CDripPeer>(fromAddress, port));
    m_thread = std::thread([this] {
      while (!m_stop.load()) {
        for (auto& peer : m_peers) peer->Drip();
        SleepMs(200);  // the drip's pace, as a slow peer's
      }
    });
  }
  ~CDripCrowd() {
    m_stop = true;
    m_thread.join();
  }
  int Connected() const {
    int count = 0;
    for (const auto& peer : m_peers) count += peer->Connected() ? 1 : 0;
    return count;
  }

 private:
  std::vector<std::unique_ptr<CDripPeer>> m_peers;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class SlowPeers : public ::testing::Test {
 protected:
  void StartThread() {
    web.Options().webServerHttpPort = port;
    thread.Configure(web.world.configuration.get(), "127.0.0.1", web.Server());
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(test::Accepting(port));
  }
  void StartListener(const HttpConnectionLimits& limits) {
    listener = std::make_unique<CHttpListener>(limits);
    listener->Route(resources, "");
    ASSERT_TRUE(listener->Bind(port));
    listener->Start();
  }
  // A real request's status and how long it took.
  std::pair<int, Clock::duration> TimedLogin() {
    const auto begin = Clock::now();
    const int status = test::Curl(test::LoginArguments(port, R"({"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"})")).status;
    return {status, Clock::now() - begin};
  }
  ~SlowPeers() override {
    if (listener) listener->Stop();
    thread.Stop();
  }

  test::CWebWorld web;
  std::uint16_t port = test::FreeTcpPort();
  CWebServerThread thread;
  CAccessTokenTable tokens;
  ApiResourceSet resources = MakeApiResources(ApiContext{web.world.configuration.get(), &tokens});
  std::unique_ptr<CHttpListener> listener;
};

TEST_F(SlowPeers, LeaveARealRequestAnsweredWithinASecond) {
  StartThread();
  // A first login pays the server's one-time costs (over a second under
  // ThreadSanitizer on a busy host); what is timed is the crowd's effect.
  ASSERT_EQ(TimedLogin().first, 200) << "without drippers";
  struct Case {
    const char* from;
    int count;
  };
  // As many as the library once had workers, from curl's own address; then
  // a crowd from one other address.
  for (const Case& crowd : {Case{"127.0.0.1", 8}, Case{"127.0.0.2", 200}}) {
    CDripCrowd drippers(crowd.from, port, crowd.count);
    EXPECT_EQ(drippers.Connected(), crowd.count);
    SleepMs(500);  // the drip is under way on every connection the server kept
    const auto [status, took] = TimedLogin();
    EXPECT_EQ(status, 200) << crowd.count << " drippers";
    EXPECT_LT(took, std::chrono::seconds(1)) << crowd.count << " drippers";
  }
}

TEST_F(SlowPeers, ARequestNotCompleteAtItsDeadlineIsCut) {
  HttpConnectionLimits limits;
  limits.requestDeadline = std::chrono::milliseconds(600);
  StartListener(limits);
  CDripPeer peer("127.0.0.1", port);
  ASSERT_TRUE(peer.Connected());
  const auto begin = Clock::now();
  bool closed = false;
  while (!closed && Clock::now() - begin < std::chrono::seconds(10)) {
    peer.Drip();
    closed = peer.Closed(200);
  }
  EXPECT_TRUE(closed);
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(500)) << "cut before its deadline";
}

// New connections beyond the bounds are told so (503) and closed; those a
// client already holds are kept.
TEST_F(SlowPeers, ConnectionsBeyondTheBoundsAreRefusedAtOnce) {
  HttpConnectionLimits limits;
  limits.perAddress = 2;
  limits.inAll = 3;
  limits.reserve = 1;
  StartListener(limits);
  CDripPeer first("127.0.0.2", port, CDripPeer::ServedFirst{}), second("127.0.0.2", port, CDripPeer::ServedFirst{});
  ASSERT_TRUE(first.Served() && second.Served());
  CDripPeer third("127.0.0.2", port);
  EXPECT_TRUE(third.Closed(5000)) << "a third from one address";
  EXPECT_EQ(third.Answer().rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << third.Answer();
  CDripPeer other("127.0.0.3", port, CDripPeer::ServedFirst{});
  EXPECT_TRUE(other.Served()) << "another address has its own bound";
  EXPECT_FALSE(other.Closed(300)) << "another address has its own bound";
  EXPECT_EQ(TimedLogin().first, 503) << "beyond the bound in all";
  EXPECT_FALSE(first.Closed(0));
  EXPECT_FALSE(second.Closed(0));
}

// As many drippers as the server serves in all, from four addresses: an
// address that holds connections leaves the last places to the others, so a
// login from a fifth is answered at once.
TEST_F(SlowPeers, DrippersFromFourAddressesLeaveAFifthServed) {
  StartThread();
  ASSERT_EQ(TimedLogin().first, 200) << "without drippers";
  std::vector<std::unique_ptr<CDripCrowd>> crowds;
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
    crowds.push_back(std::make_unique<CDripCrowd>(from, port, 16));
  SleepMs(500);  // the drip is under way on every connection the server kept
  for (int i = 0; i < 5; ++i) {
    const auto [status, took] = TimedLogin();
    EXPECT_EQ(status, 200) << "login " << i;
    EXPECT_LT(took, std::chrono::seconds(1)) << "login " << i;
  }
}

// Sixteen guessing loops from each of four addresses: each refusal is held
// back (up to a second) without holding a worker, and a right login from a
// fifth address is answered at once, every time.
TEST_F(SlowPeers, GuessingLoopsFromFourAddressesLeaveAFifthServed) {
  StartThread();
  ASSERT_EQ(TimedLogin().first, 200) << "without guessers";
  std::atomic<bool> stop{false};
  std::atomic<int> refusals{0};
  std::vector<std::thread> loops;
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
    for (int i = 0; i < 16; ++i) {
      loops.emplace_back([&, from] {
        while (!stop.load()) {
          CDripPeer guesser(from, port, false);
          guesser.Guess();
          if (guesser.Closed(5000) && guesser.Answer().find(" 401 ") != std::string::npos) ++refusals;
        }
      });
    }
  }
  SleepMs(1500);  // every address is at the longest delay
  for (int i = 0; i < 5; ++i) {
    const auto [status, took] = TimedLogin();
    EXPECT_EQ(status, 200) << "login " << i;
    EXPECT_LT(took, std::chrono::seconds(1)) << "login " << i;
  }
  stop = true;
  for (std::thread& loop : loops) loop.join();
  EXPECT_GE(refusals.load(), 48) << "the guesses were answered";
}

}  // namespace
}  // namespace orun
