// The SNMP trap link against real FIFOs in a temporary data folder, the test
// acting as the agent: exact messages, the agent absent, gone and back, and
// traps from several threads at once.
#include "server/app/CSnmpTrapLink.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/log/ActivityLog.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// RecordLine is handed over as a plain function, so what it collects has to live in globals; the
// lock is needed because the last test sends, and so may log, from four threads at once.
std::mutex g_linesMutex;
std::vector<std::string> g_lines;

void RecordLine(const char* text) {
  std::lock_guard lock(g_linesMutex);
  g_lines.emplace_back(text);
}

// Matches part anywhere in a line, so whatever the log puts around the message does not matter.
int CountLines(const std::string& part) {
  std::lock_guard lock(g_linesMutex);
  int n = 0;
  for (const std::string& line : g_lines) n += line.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// The agent's reading end of one FIFO.
class CAgentEnd {
 public:
  // A failing mkfifo is passed over on purpose of reuse: where the FIFO already exists, from an
  // earlier end on the same path, the open below takes that one.
  explicit CAgentEnd(const std::string& path) {
    mkfifo(path.c_str(), 0600);
    // Without O_NONBLOCK the open would wait for a writer, and the tests open this end before the
    // link has written anything.
    m_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~CAgentEnd() { Close(); }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }
  bool IsOpen() const { return m_fd >= 0; }
  // Up to count bytes that arrive within a generous bound.
  std::string Read(std::size_t count) {
    std::string bytes;
    // With nothing arriving this gives up after 200 rounds of 100 ms, about 20 s, and returns what
    // it has; the caller's comparison then fails instead of hanging.
    for (int round = 0; round < 200 && bytes.size() < count; ++round) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      // Never takes more than was asked for, so the next trap's bytes stay in the FIFO for the
      // next Read.
      const ssize_t n = read(m_fd, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int m_fd = -1;
};

// Takes numbers because a trap is full of zero bytes, at which a plain string literal would end.
std::string ByteString(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

class SnmpTrapLink : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard lock(g_linesMutex);
    g_lines.clear();
    SetLogPaneAppender(&RecordLine);
  }
  void TearDown() override { SetLogPaneAppender(nullptr); }

  // Only the low byte of status goes into the body, so the tests keep to small values: 3 becomes
  // 3, 0, 0, 0.
  bool SendStatus(std::uint32_t status) {
    const std::uint8_t body[4] = {static_cast<std::uint8_t>(status), 0, 0, 0};
    return m_link.Send(kSnmpTrapServerStatus, body, 4, false);
  }

  test::CTempFolder m_folder;
  CSnmpTrapLink m_link;
};

// Both reading ends are open before the link is, so that it finds its agent at once.
TEST_F(SnmpTrapLink, WritesEachTrapWholeAndSignalsTheEvent) {
  CAgentEnd pipe(m_folder / kSnmpPipeName);
  CAgentEnd event(m_folder / kSnmpEventName);
  ASSERT_TRUE(pipe.IsOpen() && event.IsOpen());
  m_link.Open(m_folder.Path());
  EXPECT_EQ(CountLines("[SNMP] Ready to send SNMP trap notifications to SNMP Monitor configured in OS"), 1);
  ASSERT_TRUE(SendStatus(1));
  // Four header bytes, type 3 and body length 4 with the low byte first, then the four body bytes.
  EXPECT_EQ(pipe.Read(8), ByteString({3, 0, 4, 0, 1, 0, 0, 0}));
  std::uint8_t name[kSnmpClientGoneBodyBytes] = {'P', 'L', 'K'};
  ASSERT_TRUE(m_link.Send(kSnmpTrapClientGone, name, sizeof name, true));
  // 4 header bytes and a 21-byte body make 25; the resize adds the zeros that follow the three
  // letters in the name field.
  std::string expected = ByteString({2, 0, 21, 0, 'P', 'L', 'K'});
  expected.resize(25, '\0');
  EXPECT_EQ(pipe.Read(25), expected);
  ASSERT_TRUE(m_link.Send(kSnmpTrapShutdown, nullptr, 0, false));
  EXPECT_EQ(pipe.Read(4), ByteString({0, 0, 0, 0}));
  EXPECT_EQ(event.Read(3), ByteString({1, 1, 1})) << "one event byte per trap";
  // The length given is larger than the array, so Send has to refuse it before it touches the
  // body.
  EXPECT_FALSE(m_link.Send(kSnmpTrapServerStatus, name, kSnmpTrapMaxBodyBytes + 1, false)) << "too long a body";
}

// Follows one link through no agent, an agent, its loss and its return, with a single Open: each
// reconnection has to come from Send itself.
TEST_F(SnmpTrapLink, NoAgentLogsTheFailureOnceAndAnAgentThatGoesIsFoundAgain) {
  m_link.Open(m_folder.Path());
  EXPECT_FALSE(SendStatus(1));
  EXPECT_FALSE(SendStatus(2));
  EXPECT_EQ(CountLines("[SNMP] Failed to initialize SNMP interface"), 1);
  struct stat status {};
  ASSERT_EQ(stat((m_folder / kSnmpEventName).c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the event is made by the link";

  {
    CAgentEnd pipe(m_folder / kSnmpPipeName);
    // Succeeds with no reader on the event, since the last argument is false; the client trap
    // below passes true and fails for that reason.
    ASSERT_TRUE(SendStatus(3));
    EXPECT_EQ(pipe.Read(8), ByteString({3, 0, 4, 0, 3, 0, 0, 0}));
    // The client trap needs the event too, which has no reader yet.
    const std::uint8_t name[kSnmpClientGoneBodyBytes] = {};
    EXPECT_FALSE(m_link.Send(kSnmpTrapClientGone, name, sizeof name, true));
  }
  // The agent has gone: EPIPE, not SIGPIPE (which would end this test), and the link closes.
  EXPECT_FALSE(SendStatus(4));
  // The second failure in a row must add no line, which is why the count below is 2 and not 3.
  EXPECT_FALSE(SendStatus(4));
  EXPECT_EQ(CountLines("[SNMP] Failed to initialize SNMP interface"), 2) << "once more after the link had worked";
  CAgentEnd pipe(m_folder / kSnmpPipeName);
  ASSERT_TRUE(SendStatus(5));
  EXPECT_EQ(pipe.Read(8), ByteString({3, 0, 4, 0, 5, 0, 0, 0}));
}

// Checks that traps do not mix their bytes when four threads share a link that one of them keeps
// closing; a failed send is allowed and simply not counted.
TEST_F(SnmpTrapLink, TrapsFromManyThreadsArriveWholeWhileTheLinkClosesAndOpens) {
  CAgentEnd pipe(m_folder / kSnmpPipeName);
  CAgentEnd event(m_folder / kSnmpEventName);
  m_link.Open(m_folder.Path());
  constexpr int kThreads = 4;
  constexpr int kTrapsEach = 50;
  std::atomic<int> sent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTrapsEach; ++i) {
        if (SendStatus(static_cast<std::uint32_t>(t + 1))) sent.fetch_add(1);
        if (t == 0 && i % 10 == 0) m_link.Close();  // closing races the others' writes
      }
    });
  }
  std::string received;
  // Reading can wait until the threads are done: at most 200 traps of 8 bytes, 1600 in all, fit in
  // the FIFO, and this open end keeps them there when the link closes.
  for (auto& thread : threads) thread.join();
  received = pipe.Read(static_cast<std::size_t>(sent.load()) * 8);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(sent.load()) * 8);
  // Any trap torn or interleaved would shift the header away from a multiple of 8.
  for (std::size_t at = 0; at < received.size(); at += 8) {
    EXPECT_EQ(received.substr(at, 4), ByteString({3, 0, 4, 0})) << at;
    const int status = received[at + 4];
    EXPECT_TRUE(status >= 1 && status <= kThreads) << at;
  }
}

}  // namespace
}  // namespace orun
