// The link loop over loopback: many links served by one thread, each
// handler's calls on that thread and in order, handlers deleted with their
// links, the answers of a round sent before a link it closes ends, a link
// whose peer stops reading holding up no other link, a stall of the
// loop's thread closing only a link whose peer was silent, and the nap
// after a round of a loop that serves some links: what arrives during it
// is served in one round, a loop serving few links or many does not nap,
// and a link's timers and a link handed over end a nap.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/link/CLinkLoop.h"
#include "common/net/CIpSocket.h"
#include "common/net/ControlFrameReader.h"
#include "common/net/MessageCatalogue.h"
#include "common/net/MessageSend.h"
#include "platform/Clock.h"
#include "tests/support/Loopback.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::CRawTcpPeer;
using test::WaitFor;

constexpr int kWaitMs = 20000;
constexpr std::uint16_t kReport = Id(MessageId::CLIENT_STATUS_REPORT);
constexpr std::uint16_t kResponse = Id(MessageId::CLIENT_STATUS_RESPONSE);
// Asks the handler to send kFloodMessages large messages, numbered by their parameter.
constexpr std::uint16_t kFloodRequest = Id(MessageId::ADMIN_GRAPHICS_FILE_LIST_REQUEST);
constexpr std::uint16_t kFloodMessages = 1024;  // 16 MB
// Answered like a report, then the handler asks for the link's close.
constexpr std::uint16_t kGoodbye = Id(MessageId::DISCONNECT_REQUEST);
constexpr std::uint32_t kFloodBytes = 16384;

// Threads the handlers of a test were called on, and handlers gone.
struct Calls {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> destroyed{0};
  // Flood messages queued so far; kept here, since the handler goes with its link.
  std::atomic<int> flooded{0};
};

// How a test's handler runs its link.
struct HandlerSetup {
  // The longest receive time-out, asked for at the first pass (a stuck peer
  // sends nothing for as long as a loaded machine takes to run the test);
  // false: the link's own 3,500 ms.
  bool longTimeout = true;
  int idlePaceMs = kLinkPassWaitMs;  // -1: passes only for what arrives and for the link's timers
};
constexpr HandlerSetup kUnpaced{true, -1};

// Answers each status report with a response carrying its parameter, and a
// flood request with numbered large messages as fast as the queue takes them.
class CAnsweringHandler final : public CConnectionHandler {
 public:
  CAnsweringHandler(Calls& calls, HandlerSetup setup) : m_calls(calls), m_idlePaceMs(setup.idlePaceMs) {
    if (setup.longTimeout) SetRequestedTimeout(kMaxPeerTimeoutMs);
  }
  ~CAnsweringHandler() override { m_calls.destroyed.fetch_add(1); }
  int IdlePaceMs() const override { return m_idlePaceMs; }

  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t*, int) override {
    Note();
    if (id == kFloodRequest) m_flooding = true;
    if (id != kReport && id != kGoodbye) return;
    const std::uint8_t response[16] = {};
    EXPECT_TRUE(QueueChecked(*GetOutgoingQueue(), MessageId::CLIENT_STATUS_RESPONSE, parameter, response,
                             sizeof response));
    if (id == kGoodbye) RequestClose();
  }
  void OnIdle() override {
    Note();
    const Bytes payload(kFloodBytes, 0x5A);
    while (m_flooding && m_flooded < kFloodMessages && GetOutgoingQueue()->FreeEntries() > 0) {
      if (!QueueChecked(*GetOutgoingQueue(), MessageId::ADMIN_GRAPHICS_FILE_LIST_REQUEST, m_flooded, payload.data(),
                        kFloodBytes))
        break;
      m_calls.flooded.store(++m_flooded);
    }
  }

 private:
  void Note() {
    const std::lock_guard lock(m_calls.mutex);
    m_calls.threads.insert(std::this_thread::get_id());
  }

  Calls& m_calls;
  const int m_idlePaceMs;
  bool m_flooding = false;
  std::uint16_t m_flooded = 0;
};

struct Heard {
  std::uint16_t id;
  std::uint16_t parameter;
  std::uint32_t payloadBytes;
};

// The next count frames from peer, keep-alives left out; fewer when the
// stream breaks (a failure) or nothing more comes within kWaitMs.
// (Real time: a test may hold the process clock.)
std::vector<Heard> ReadFrames(CRawTcpPeer& peer, std::size_t count) {
  const auto nowMs = [] { return MonotonicNs() / 1000000; };
  std::vector<Heard> frames;
  Bytes held;
  std::uint64_t end = nowMs() + kWaitMs;
  while (frames.size() < count && nowMs() < end) {
    const Bytes more = peer.ReceiveFor(2);
    if (!more.empty()) end = nowMs() + kWaitMs;
    held.insert(held.end(), more.begin(), more.end());
    std::size_t offset = 0;
    while (frames.size() < count) {
      const ReceivedFrame frame = ReadFrame(FrameForm::Framed, held.data() + offset, held.size() - offset, 1 << 20);
      if (frame.status == FrameReadStatus::NeedHead || frame.status == FrameReadStatus::Incomplete) break;
      EXPECT_EQ(frame.status, FrameReadStatus::Complete) << "the stream broke after " << frames.size() << " frames";
      if (frame.status != FrameReadStatus::Complete) return frames;
      if (frame.id != kKeepAliveMessageId) frames.push_back({frame.id, frame.parameter, frame.payloadBytes});
      offset += frame.frameBytes;
    }
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return frames;
}

class LinkLoop : public ::testing::Test {
 protected:
  explicit LinkLoop(std::uint64_t gatherNs = kLinkLoopGatherNs) : m_loop(1, gatherNs) {}
  void SetUp() override {
    ASSERT_EQ(m_listener.Listen(test::kLoopbackHost, 0), 0);
    ASSERT_TRUE(m_loop.Start());
  }
  void TearDown() override {
    m_peers.clear();
    EXPECT_TRUE(WaitFor([&] { return m_loop.LinkCount() == 0; }, kWaitMs));
    m_loop.Stop();
  }
  // A peer connected to a link the loop serves with a handler it owns.
  // sentFirst: what the peer sends before the loop is handed the link.
  CRawTcpPeer& Link(int peerReceiveBytes = 0, HandlerSetup setup = {}, const Bytes& sentFirst = {}) {
    m_peers.push_back(std::make_unique<CRawTcpPeer>());
    EXPECT_TRUE(m_peers.back()->Connect(m_listener.GetLocalPort(), peerReceiveBytes));
    if (!sentFirst.empty()) {
      EXPECT_TRUE(m_peers.back()->Send(sentFirst));
    }
    EXPECT_TRUE(WaitFor([&] { return m_listener.Accept() != kInvalidSocket; }, kWaitMs));
    auto socket = std::make_unique<CIpSocket>();
    EXPECT_TRUE(socket->AttachAccepted(m_listener));
    m_loop.Adopt(std::make_unique<CLink>(std::move(socket), new CAnsweringHandler(m_calls, setup), true,
                                             kLinkBufferBytes));
    return *m_peers.back();
  }

  CIpSocket m_listener;
  CLinkLoop m_loop;
  Calls m_calls;
  std::vector<std::unique_ptr<CRawTcpPeer>> m_peers;
};

TEST_F(LinkLoop, OneThreadAnswersEveryLinkInOrderAndDeletesItsHandlersWithTheLinks) {
  constexpr int kLinks = 100;
  constexpr std::uint16_t kReports = 20;
  for (int i = 0; i < kLinks; ++i) Link();
  // Every peer writes its reports in pieces that split frames, all before reading.
  for (auto& peer : m_peers) {
    Bytes reports;
    for (std::uint16_t n = 0; n < kReports; ++n) {
      const Bytes frame = test::Frame(kReport, n, Bytes(16));
      reports.insert(reports.end(), frame.begin(), frame.end());
    }
    for (std::size_t at = 0; at < reports.size(); at += 100)
      ASSERT_TRUE(peer->Send(reports.data() + at, std::min<std::size_t>(100, reports.size() - at)));
  }
  for (auto& peer : m_peers) {
    const std::vector<Heard> frames = ReadFrames(*peer, kReports);
    ASSERT_EQ(frames.size(), kReports);
    for (std::uint16_t n = 0; n < kReports; ++n) {
      EXPECT_EQ(frames[n].id, kResponse);
      EXPECT_EQ(frames[n].parameter, n);
    }
  }
  {
    const std::lock_guard lock(m_calls.mutex);
    EXPECT_EQ(m_calls.threads.size(), 1u) << "every handler is called on the loop's one thread";
    EXPECT_EQ(m_calls.threads.count(std::this_thread::get_id()), 0u);
  }
  EXPECT_EQ(m_loop.LinkCount(), kLinks);
  m_peers.clear();
  EXPECT_TRUE(WaitFor([&] { return m_calls.destroyed.load() == kLinks; }, kWaitMs));
  // The count drops just after each link's handler is deleted.
  EXPECT_TRUE(WaitFor([&] { return m_loop.LinkCount() == 0; }, kWaitMs));
}

TEST_F(LinkLoop, ALinkThatAsksToCloseSendsItsLastAnswersFirst) {
  // Every link's last answers of a round go out at the round's end: a link
  // whose handler asks to close in that round still sends them, then ends,
  // while the other links of the round go on.
  constexpr int kLinks = 20;
  for (int i = 0; i < kLinks; ++i) Link();
  for (std::size_t i = 0; i < m_peers.size(); ++i) {
    Bytes frames = test::Frame(kReport, 1, Bytes(16));
    const Bytes last = test::Frame(i % 2 == 0 ? kGoodbye : kReport, 2);
    frames.insert(frames.end(), last.begin(), last.end());
    ASSERT_TRUE(m_peers[i]->Send(frames.data(), frames.size()));
  }
  for (std::size_t i = 0; i < m_peers.size(); ++i) {
    const std::vector<Heard> frames = ReadFrames(*m_peers[i], 2);
    ASSERT_EQ(frames.size(), 2u) << "link " << i;
    EXPECT_EQ(frames[1].parameter, 2);
    if (i % 2 == 0) {
      EXPECT_TRUE(m_peers[i]->WaitClosed(kWaitMs)) << "link " << i;
    }
  }
  EXPECT_TRUE(WaitFor([&] { return m_loop.LinkCount() == kLinks / 2; }, kWaitMs));
  ASSERT_TRUE(m_peers[1]->Send(test::Frame(kReport, 3, Bytes(16))));
  const std::vector<Heard> more = ReadFrames(*m_peers[1], 1);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].parameter, 3);
}

TEST_F(LinkLoop, APeerThatStopsReadingHoldsUpNoOtherLinkAndGetsItsFramesWholeLater) {
  CRawTcpPeer& stuck = Link(4096);
  CRawTcpPeer& reading = Link();
  ASSERT_TRUE(stuck.Send(test::Frame(kFloodRequest, 0)));
  // Far more than the sockets of both sides hold: the link soon waits for room.
  ASSERT_TRUE(WaitFor([&] { return m_calls.flooded.load() > 0; }, kWaitMs));
  for (std::uint16_t n = 0; n < 50; ++n) {
    ASSERT_TRUE(reading.Send(test::Frame(kReport, n, Bytes(16))));
    const std::vector<Heard> frames = ReadFrames(reading, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, kResponse);
    EXPECT_EQ(frames[0].parameter, n);
  }
  EXPECT_LT(m_calls.flooded.load(), kFloodMessages) << "the unread link was never held up";
  // Read at last: every message arrives whole and in order.
  const std::vector<Heard> frames = ReadFrames(stuck, kFloodMessages);
  ASSERT_EQ(frames.size(), kFloodMessages);
  for (std::uint16_t n = 0; n < kFloodMessages; ++n) {
    ASSERT_EQ(frames[n].id, kFloodRequest);
    ASSERT_EQ(frames[n].parameter, n);
    ASSERT_EQ(frames[n].payloadBytes, kFloodBytes);
  }
}

// A stall of the loop's own thread: the handler holds the loop inside its
// pass, after the pass has read, until the test lets it go.
struct Stall {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
};

constexpr std::uint16_t kStallRequest = Id(MessageId::DEVICE_STATUS_INDICATION);

// Answers status reports; holds the loop at a stall request. It asks for
// no time-out of its own, so the link keeps the usual receive time-out.
class CStallingHandler final : public CConnectionHandler {
 public:
  explicit CStallingHandler(Stall& stall) : m_stall(stall) {}

  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t*, int) override {
    if (id == kReport) {
      const std::uint8_t response[16] = {};
      EXPECT_TRUE(QueueChecked(*GetOutgoingQueue(), MessageId::CLIENT_STATUS_RESPONSE, parameter, response,
                               sizeof response));
    }
    if (id != kStallRequest) return;
    std::unique_lock lock(m_stall.mutex);
    m_stall.entered = true;
    m_stall.changed.notify_all();
    m_stall.changed.wait(lock, [&] { return m_stall.released; });
  }

 private:
  Stall& m_stall;
};

TEST(LinkLoopStall, ClosesAfterItsOwnStallOnlyALinkWhosePeerWasSilent) {
  // The loop's clock runs on by more than the receive time-out while its
  // thread is held: a peer that sent its keep-alives meanwhile has them
  // waiting on the socket and keeps its link; a peer that sent nothing is
  // closed, once the loop has read and found nothing.
  struct Case {
    const char* name;
    int keepAlivesDuringStall;
    bool closed;
  };
  constexpr std::uint64_t kStallMs = kLinkReceiveTimeoutMs + 1500;
  for (const Case& c : {Case{"peer kept sending", 4, false}, Case{"peer silent", 0, true}}) {
    SCOPED_TRACE(c.name);
    CManualClock clock;
    SetProcessClock(&clock);  // before the link opens: its timers read it
    CIpSocket listener;
    ASSERT_EQ(listener.Listen(test::kLoopbackHost, 0), 0);
    auto loop = std::make_unique<CLinkLoop>(1);
    ASSERT_TRUE(loop->Start());
    Stall stall;
    CRawTcpPeer peer;
    ASSERT_TRUE(peer.Connect(listener.GetLocalPort()));
    ASSERT_TRUE(WaitFor([&] { return listener.Accept() != kInvalidSocket; }, kWaitMs));
    auto socket = std::make_unique<CIpSocket>();
    ASSERT_TRUE(socket->AttachAccepted(listener));
    loop->Adopt(std::make_unique<CLink>(std::move(socket), new CStallingHandler(stall), true, kLinkBufferBytes));

    ASSERT_TRUE(peer.Send(test::Frame(kStallRequest, 0, Bytes(4))));
    {
      std::unique_lock lock(stall.mutex);
      ASSERT_TRUE(stall.changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return stall.entered; }));
    }
    const std::uint64_t stepMs = kStallMs / static_cast<std::uint64_t>(c.keepAlivesDuringStall + 1);
    for (int n = 0; n < c.keepAlivesDuringStall; ++n) {
      clock.AdvanceMs(stepMs);
      ASSERT_TRUE(peer.Send(test::Frame(kKeepAliveMessageId, kLinkReceiveTimeoutMs)));
    }
    clock.SetMs(clock.NowMs() + kStallMs - stepMs * static_cast<std::uint64_t>(c.keepAlivesDuringStall));
    {
      const std::lock_guard lock(stall.mutex);
      stall.released = true;
    }
    stall.changed.notify_all();

    if (c.closed) {
      EXPECT_TRUE(peer.WaitClosed(kWaitMs));
    } else {
      ASSERT_TRUE(peer.Send(test::Frame(kReport, 7, Bytes(16))));
      const std::vector<Heard> frames = ReadFrames(peer, 1);
      ASSERT_EQ(frames.size(), 1u) << "the link was closed";
      EXPECT_EQ(frames[0].parameter, 7);
      EXPECT_EQ(loop->LinkCount(), 1);
    }
    loop->Stop();  // before the clock goes: the loop reads it
    loop.reset();
    SetProcessClock(nullptr);
  }
}

// A loop whose nap lasts long enough that what the tests time cannot be
// mistaken for a busy machine's scheduling.
constexpr std::uint64_t kNapMs = 400;

class LinkLoopNaps : public LinkLoop {
 protected:
  LinkLoopNaps() : LinkLoop(kNapMs * 1000000) {}

  static void Report(CRawTcpPeer& peer, std::uint16_t n) { ASSERT_TRUE(peer.Send(test::Frame(kReport, n, Bytes(16)))); }
  static void Answered(CRawTcpPeer& peer, std::uint16_t n) {
    const std::vector<Heard> frames = ReadFrames(peer, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].parameter, n);
  }
  // Once the links served so far count no more, every link reports and is
  // answered (its timers start again): a round that brings the links served
  // to some (8 to 15), neither few nor many, is followed by a nap. Returns
  // a time before the nap began (this thread may read the answers late).
  std::uint64_t StartNap() {
    SleepMs(2 * kNapMs);
    const std::uint64_t before = MonotonicMs();
    for (auto& peer : m_peers) Report(*peer, 1);
    for (auto& peer : m_peers) Answered(*peer, 1);
    return before;
  }
};

// Links enough that their rounds make the loop gather, too few to make it busy.
constexpr int kGatheringLinks = 10;

TEST_F(LinkLoopNaps, LinksReadyDuringANapAreServedTogetherWhenItEnds) {
  for (int i = 0; i < kGatheringLinks; ++i) Link(0, kUnpaced);
  const std::uint64_t napping = StartNap();
  for (std::uint16_t i = 1; i < 6; ++i) {
    Report(*m_peers[i], i);
    SleepMs(10);
  }
  Answered(*m_peers[1], 1);
  const std::uint64_t first = MonotonicMs();
  for (std::uint16_t i = 2; i < 6; ++i) Answered(*m_peers[i], i);
  EXPECT_GE(first - napping, kNapMs - 100) << "the reports waited for the nap's end";
  EXPECT_LT(MonotonicMs() - first, 100u) << "and were answered in one round";
}

TEST_F(LinkLoopNaps, ALoopServingFewOrManyLinksDoesNotNap) {
  struct Case {
    int links;
    const char* load;
  };
  for (const Case c : {Case{2, "few links"}, Case{20, "many links"}}) {
    while (static_cast<int>(m_peers.size()) < c.links) Link(0, kUnpaced);
    SleepMs(2 * kNapMs);
    for (int i = 0; i < c.links; ++i) Report(*m_peers[static_cast<std::size_t>(i)], 3);
    for (int i = 0; i < c.links; ++i) Answered(*m_peers[static_cast<std::size_t>(i)], 3);
    for (std::uint16_t n = 4; n < 7; ++n) {
      const std::uint64_t asked = MonotonicMs();
      Report(*m_peers[1], n);
      Answered(*m_peers[1], n);
      EXPECT_LT(MonotonicMs() - asked, kNapMs / 2) << c.load << ": answered at once";
    }
  }
}

TEST_F(LinkLoopNaps, ALinksKeepAliveAndTimeOutEndANapOnTime) {
  // A link with the usual 3,500 ms time-out beside five that report every
  // 50 ms, so that the loop naps nearly all the time.
  CRawTcpPeer& quiet = Link(0, {false, -1});
  std::vector<CRawTcpPeer*> talkers;
  for (int i = 0; i < 5; ++i) talkers.push_back(&Link(0, kUnpaced));
  std::atomic<bool> talking{true};
  std::thread talk([&] {
    for (std::uint16_t n = 0; talking.load(); ++n) {
      for (CRawTcpPeer* talker : talkers) {
        if (!talker->Send(test::Frame(kReport, n, Bytes(16)))) return;
        SleepMs(10);
      }
    }
  });
  // Its answer comes from the round that took the report: both of the
  // link's timers start again then, after the send and before the answer
  // is read (this thread may be late to read it on a busy machine).
  const std::uint64_t sent = MonotonicMs();
  Report(quiet, 9);
  Answered(quiet, 9);
  const std::uint64_t heard = MonotonicMs();
  const Bytes keepAlive = quiet.Receive(kFrameOverheadBytes, kWaitMs);
  const std::uint64_t keptAlive = MonotonicMs();
  EXPECT_EQ(keepAlive, test::Frame(kKeepAliveMessageId, static_cast<std::uint16_t>(kLinkReceiveTimeoutMs)));
  EXPECT_TRUE(quiet.WaitClosed(kWaitMs));
  const std::uint64_t closed = MonotonicMs();
  talking.store(false);
  talk.join();
  EXPECT_GE(keptAlive - sent, kKeepAliveIntervalMs - 5);
  EXPECT_LT(keptAlive - heard, kKeepAliveIntervalMs + 150u) << "not held back by the nap";
  EXPECT_GE(closed - sent, kLinkReceiveTimeoutMs - 5);
  EXPECT_LT(closed - heard, kLinkReceiveTimeoutMs + 150u) << "not held back by the nap";
}

TEST_F(LinkLoopNaps, ALinkHandedOverDuringANapIsServedAtOnce) {
  for (int i = 0; i < kGatheringLinks; ++i) Link(0, kUnpaced);
  StartNap();
  const std::uint64_t napping = MonotonicMs();
  CRawTcpPeer& late = Link(0, kUnpaced, test::Frame(kReport, 5, Bytes(16)));
  Answered(late, 5);
  EXPECT_LT(MonotonicMs() - napping, kNapMs / 2) << "the new link did not wait for the nap's end";
}

}  // namespace
}  // namespace orun
