// The client link over a real loopback socket: a bare peer on the other end
// sends and reads raw bytes; time is a manual clock the test advances.
#include "client/CConnectionThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/net/CIpSocket.h"
#include "common/net/MessageCatalogue.h"
#include "platform/Clock.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::CRawTcpPeer;
using test::Frame;
using Bytes = std::vector<std::uint8_t>;

// Waits end as soon as what they wait for happens; the bound only has to
// survive a loaded machine running sanitizer builds.

struct Received {
  // Frame header fields as the link hands them on; 16 bits each, so the narrow parameter also has
  // to carry a keep-alive's timeout.
  std::uint16_t id;
  std::uint16_t parameter;
  // Copied out of the callback's buffer, so a test can read it after OnMessage has returned.
  Bytes payload;
};

// Records what arrives; answers message 77 with message 78 to show its queue drains.
class CRecordingHandler final : public CConnectionHandler {
 public:
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override {
    {
      // Held only for the append: the reply below is queued with the mutex free, so a reader of
      // Messages never waits on the outgoing queue.
      std::lock_guard lock(m_mutex);
      m_received.push_back({id, parameter, Bytes(payload, payload + length)});
    }
    // The reply reuses the parameter and payload of the request, so a test can predict every byte
    // of it. A failed push is ignored here and shows up as a missing frame at the peer.
    if (id == 77) (void)GetOutgoingQueue()->PushMessage(78, parameter, payload, static_cast<std::uint32_t>(length));
  }
  void OnDisconnected() override {
    // Count before the base clears "connected": tests wait on IsConnected.
    m_disconnects.fetch_add(1);
    CConnectionHandler::OnDisconnected();
  }
  // Returns a copy made under the lock, because the link thread may append while the test thread
  // looks at the list.
  std::vector<Received> Messages() const {
    std::lock_guard lock(m_mutex);
    return m_received;
  }
  // Gives up after kDefaultWaitMs turns of about 1 ms. More than n messages also end the wait, so
  // a test that needs an exact count settles and checks the size afterwards.
  bool WaitForMessages(std::size_t n) const {
    for (int i = 0; i < test::kDefaultWaitMs; ++i) {
      if (Messages().size() >= n) return true;
      SleepMs(1);
    }
    return false;
  }
  int Disconnects() const { return m_disconnects.load(); }
  // Counts the link thread's idle calls; the difference between two readings tells whether an idle
  // link sleeps or spins.
  void OnIdle() override { m_passes.fetch_add(1); }
  int Passes() const { return m_passes.load(); }

 private:
  mutable std::mutex m_mutex;
  std::vector<Received> m_received;
  std::atomic<int> m_disconnects{0};
  std::atomic<int> m_passes{0};
};

class ClientLink : public ::testing::Test {
 protected:
  // The manual clock goes in before the thread starts, so no link timer begins on real time. The
  // peer listens before the socket connects, and the thread gets a socket that is already
  // connected. Tests push messages and move the clock at once, hence the wait for IsConnected.
  void SetUp() override {
    SetProcessClock(&m_clock);
    const std::uint16_t port = m_server.Listen();
    ASSERT_NE(port, 0);
    ASSERT_EQ(m_socket.Connect("127.0.0.1", 0, "127.0.0.1", port), 0);
    ASSERT_TRUE(m_server.AcceptOne(test::kDefaultWaitMs));
    m_thread = std::make_unique<CConnectionThread>(m_socket, m_handler);
    ASSERT_TRUE(m_thread->Start());
    for (int i = 0; i < test::kDefaultWaitMs && !m_handler.IsConnected(); ++i) SleepMs(1);
    ASSERT_TRUE(m_handler.IsConnected());
  }
  // The process clock is put back only after the thread has stopped: the manual clock is a member
  // of this fixture, and a running link thread would still be reading it.
  void TearDown() override {
    m_handler.Disconnect();
    m_thread->Stop();
    SetProcessClock(nullptr);
  }
  // Lets the link thread run a few passes at the current manual time.
  static void Settle() { SleepMs(40); }

  CManualClock m_clock;
  CRawTcpPeer m_server;
  CIpSocket m_socket;
  CRecordingHandler m_handler;
  // Declared last and therefore destroyed first, before the socket and the handler it was built
  // with.
  std::unique_ptr<CConnectionThread> m_thread;
};

// An empty frame of 20 bytes; the timeout in milliseconds travels in the parameter field.
Bytes KeepAlive(std::uint16_t timeoutMs) { return Frame(kKeepAliveMessageId, timeoutMs); }

// Both frames, 23 and 20 bytes, leave in one send. A link that stopped after the first frame of a
// receive would leave the second one undelivered and the wait for two messages would run out.
TEST_F(ClientLink, DeliversTwoFramesOfOneReceiveInOrder) {
  Bytes both = Frame(10, 1, {1, 2, 3});
  const Bytes second = Frame(11, 2);
  both.insert(both.end(), second.begin(), second.end());
  ASSERT_TRUE(m_server.Send(both));
  ASSERT_TRUE(m_handler.WaitForMessages(2));
  const auto messages = m_handler.Messages();
  EXPECT_EQ(messages[0].id, 10);
  EXPECT_EQ(messages[0].parameter, 1);
  EXPECT_EQ(messages[0].payload, (Bytes{1, 2, 3}));
  EXPECT_EQ(messages[1].id, 11);
  EXPECT_TRUE(messages[1].payload.empty());
}

// The frame has 70 bytes: a head of 16, a payload of 50 and 4 closing bytes. The cuts at 7 and 37
// fall inside the head and inside the payload, so neither part can be taken for a whole frame.
TEST_F(ClientLink, DeliversAFrameSplitOverThreeSendsOnceAfterItsLastByte) {
  const Bytes frame = Frame(12, 0, Bytes(50, 0xAB));
  ASSERT_TRUE(m_server.Send(frame.data(), 7));
  Settle();
  ASSERT_TRUE(m_server.Send(frame.data() + 7, 30));
  Settle();
  EXPECT_TRUE(m_handler.Messages().empty());
  ASSERT_TRUE(m_server.Send(frame.data() + 37, frame.size() - 37));
  ASSERT_TRUE(m_handler.WaitForMessages(1));
  // Gives a second delivery of the same frame time to arrive, which the size check would then
  // catch.
  Settle();
  ASSERT_EQ(m_handler.Messages().size(), 1u);
  EXPECT_EQ(m_handler.Messages()[0].payload, Bytes(50, 0xAB));
}

TEST_F(ClientLink, DrainsTheHandlersQueueOntoTheWire) {
  ASSERT_TRUE(m_server.Send(Frame(77, 5, {9, 8})));
  // 22 bytes are the 20 of an empty frame plus the 2 of the payload.
  EXPECT_EQ(m_server.Receive(22, test::kDefaultWaitMs), Frame(78, 5, {9, 8}));
}

TEST_F(ClientLink, SleepsWhileIdleAndWakesAtOnceForAMessageQueuedByAnotherThread) {
  const int before = m_handler.Passes();
  SleepMs(600);
  // One pass per kLinkPassWaitMs is allowed, plus two for passes that fall on the edges of the 600
  // ms.
  EXPECT_LE(m_handler.Passes() - before, 600 / kLinkPassWaitMs + 2) << "an idle link does not poll";
  // Marked as possibly unused because sanitizer builds leave out the check that reads it.
  [[maybe_unused]] const auto queued = std::chrono::steady_clock::now();
  ASSERT_TRUE(m_handler.GetOutgoingQueue()->PushMessage(79, 4, nullptr, 0));
  EXPECT_EQ(m_server.Receive(20, test::kDefaultWaitMs), Frame(79, 4));
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  // The push wakes the thread: it does not wait out its pass (the manual clock holds every timer).
  EXPECT_LT(std::chrono::steady_clock::now() - queued, std::chrono::milliseconds(kLinkPassWaitMs));
#endif
}

// The limit is approached from below: nothing may be sent at 1200 ms, and the further 50 ms make
// exactly 1250. The announced 3500 is the link's own receive timeout while no other has been
// agreed.
TEST_F(ClientLink, SendsAKeepAliveCarryingItsTimeoutAfter1250MsOfSilence) {
  m_clock.AdvanceMs(1200);
  EXPECT_TRUE(m_server.ReceiveFor(60).empty());
  m_clock.AdvanceMs(50);
  EXPECT_EQ(m_server.Receive(20, test::kDefaultWaitMs), KeepAlive(3500));
}

TEST_F(ClientLink, NeverHandsAKeepAliveToTheHandler) {
  ASSERT_TRUE(m_server.Send(KeepAlive(3500)));
  // Sent behind the keep-alive on the same stream, so when message 13 is delivered the keep-alive
  // has already been handled.
  ASSERT_TRUE(m_server.Send(Frame(13, 0)));
  ASSERT_TRUE(m_handler.WaitForMessages(1));
  Settle();
  ASSERT_EQ(m_handler.Messages().size(), 1u);
  EXPECT_EQ(m_handler.Messages()[0].id, 13);
}

// At 3400 ms the link must hold, at 3400 + 100 = 3500 it must close. The keep-alives it sends
// itself in the meantime do not count as something received.
TEST_F(ClientLink, ClosesAfter3500MsWithoutAnythingReceived) {
  m_clock.AdvanceMs(3400);
  Settle();
  EXPECT_TRUE(m_handler.IsConnected());
  m_clock.AdvanceMs(100);
  EXPECT_TRUE(m_server.WaitClosed(test::kDefaultWaitMs));
  // The peer can see the close before the handler has been told, so the handler's state needs a
  // wait of its own.
  for (int i = 0; i < test::kDefaultWaitMs && m_handler.IsConnected(); ++i) SleepMs(1);
  EXPECT_FALSE(m_handler.IsConnected());
  EXPECT_EQ(m_handler.Disconnects(), 1);
}

TEST_F(ClientLink, AdoptsThePeersAnnouncedTimeout) {
  ASSERT_TRUE(m_server.Send(KeepAlive(10000)));
  // The announcement has to be read before the clock jumps; otherwise the 9000 ms would be
  // measured against the old limit of 3500 and the link would close.
  Settle();
  m_clock.AdvanceMs(9000);
  Settle();
  EXPECT_TRUE(m_handler.IsConnected());
  // Its own keep-alives now announce the adopted period (the idle link sees
  // the clock's jump at its next pass: at most kLinkPassWaitMs away).
  const Bytes heard = m_server.ReceiveFor(kLinkPassWaitMs + 150);
  ASSERT_GE(heard.size(), 20u);
  EXPECT_EQ(Bytes(heard.begin(), heard.begin() + 20), KeepAlive(10000));
  m_clock.AdvanceMs(1000);
  EXPECT_TRUE(m_server.WaitClosed(test::kDefaultWaitMs));
}

// A zero taken literally would end the link at once. It is raised to kMinPeerTimeoutMs instead:
// connected 100 ms before that limit, closed on reaching it.
TEST_F(ClientLink, KeepsAnAnnouncedZeroTimeoutWithinItsSaneRange) {
  ASSERT_TRUE(m_server.Send(KeepAlive(0)));
  Settle();
  EXPECT_TRUE(m_handler.IsConnected());
  m_clock.AdvanceMs(kMinPeerTimeoutMs - 100);
  Settle();
  EXPECT_TRUE(m_handler.IsConnected());
  m_clock.AdvanceMs(100);
  EXPECT_TRUE(m_server.WaitClosed(test::kDefaultWaitMs));
}

TEST_F(ClientLink, DropsAChunkThatDoesNotStartWithTheMarkerWholeAndRecovers) {
  Bytes chunk = {0x01, 0x02, 0x03, 0x04};
  const Bytes valid = Frame(14, 0);
  chunk.insert(chunk.end(), valid.begin(), valid.end());  // a valid frame behind the garbage goes too
  ASSERT_TRUE(m_server.Send(chunk));
  // Keeps the bad chunk and the next frame in separate receives; arriving together, frame 15 would
  // be dropped with the rest.
  Settle();
  EXPECT_TRUE(m_handler.Messages().empty());
  ASSERT_TRUE(m_server.Send(Frame(15, 0)));
  ASSERT_TRUE(m_handler.WaitForMessages(1));
  EXPECT_EQ(m_handler.Messages()[0].id, 15);
}

TEST_F(ClientLink, RefusesAFrameLongerThanItsBufferAndAcceptsOneOfExactlyItsSize) {
  // With 20 bytes of framing this is one byte more than the buffer holds.
  const Bytes tooLong = Frame(16, 0, Bytes(kLinkBufferBytes - 20 + 1, 0x11));
  ASSERT_TRUE(m_server.Send(tooLong.data(), 16));  // the head alone is refused
  Settle();
  // Fills the buffer to its last byte. Had the refused head been kept, these bytes would be
  // swallowed as its payload and never delivered.
  const Bytes exact = Frame(17, 0, Bytes(kLinkBufferBytes - 20, 0x22));
  ASSERT_TRUE(m_server.Send(exact));
  ASSERT_TRUE(m_handler.WaitForMessages(1));
  EXPECT_EQ(m_handler.Messages()[0].id, 17);
  EXPECT_EQ(m_handler.Messages()[0].payload.size(), static_cast<std::size_t>(kLinkBufferBytes - 20));
}

TEST_F(ClientLink, DiscardsAFrameWithABadStopMarker) {
  Bytes bad = Frame(18, 0, {1, 2});
  // Inverting the last byte makes it differ from the right one whatever that is; head and payload
  // stay valid.
  bad.back() ^= 0xFF;
  ASSERT_TRUE(m_server.Send(bad));
  Settle();
  ASSERT_TRUE(m_server.Send(Frame(19, 0)));
  ASSERT_TRUE(m_handler.WaitForMessages(1));
  EXPECT_EQ(m_handler.Messages()[0].id, 19);
}

TEST_F(ClientLink, AHandlersRequestedTimeoutGoesOutInAKeepAliveAtOnce) {
  m_handler.SetRequestedTimeout(10000);
  // The clock has not moved, so no timer can have caused this keep-alive; the request itself did.
  // The 9000 ms that follow show that the link applies the new limit to its own receiving too.
  EXPECT_EQ(m_server.Receive(20, test::kDefaultWaitMs), KeepAlive(10000));
  m_clock.AdvanceMs(9000);
  Settle();
  EXPECT_TRUE(m_handler.IsConnected());
}

TEST_F(ClientLink, DisconnectEndsTheLinkPromptlyAndTheServerSeesTheClose) {
  const std::uint64_t before = MonotonicNs();
  EXPECT_FALSE(m_handler.Disconnect());
  // Woken through the handler's descriptor, not after a sleep.
  EXPECT_LT(MonotonicNs() - before, 200'000'000u);
  // Read without a wait: OnDisconnected must have run before Disconnect returns.
  EXPECT_EQ(m_handler.Disconnects(), 1);
  EXPECT_TRUE(m_server.WaitClosed(test::kDefaultWaitMs));
  EXPECT_FALSE(m_handler.Disconnect());  // not connected: returns at once
}

TEST_F(ClientLink, EndsWhenThePeerCloses) {
  m_server.Close();
  // The clock stands still, so only the peer's close can end the link, not the silence limit.
  for (int i = 0; i < test::kDefaultWaitMs && m_handler.IsConnected(); ++i) SleepMs(1);
  EXPECT_FALSE(m_handler.IsConnected());
}

TEST_F(ClientLink, KeepsTheOrderOfAQueueLargerThanOneSendBuffer) {
  // 20 messages of 9,000 bytes: two sends' worth of frames.
  const Bytes payload(9000, 0x5A);
  for (std::uint16_t i = 0; i < 20; ++i)
    ASSERT_TRUE(m_handler.GetOutgoingQueue()->PushMessage(100, i, payload.data(), 9000));
  // Each message takes 9000 + 20 = 9020 bytes on the wire, 180,400 in all.
  const Bytes all = m_server.Receive(20 * 9020, test::kDefaultWaitMs);
  ASSERT_EQ(all.size(), 20u * 9020);
  // The parameter sits at bytes 14 and 15 of a frame, low byte first. Message 3 starts at 27,060,
  // so its number is read from 27,074 and 27,075.
  for (std::uint16_t i = 0; i < 20; ++i) EXPECT_EQ(all[i * 9020 + 14] | all[i * 9020 + 15] << 8, i);
}

}  // namespace
}  // namespace orun
