// Crossbar's listener and connection threads, black-box over loopback: bare
// peers send the bytes of each case and read exactly what the server writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/link/CLink.h"
#include "common/net/ApplicationIds.h"
#include "common/base/CSoftwareVersion.h"
#include "platform/Clock.h"
#include "server/app/ServerHandlers.h"
#include "server/link/CHandlerFamily.h"
#include "server/link/CListeningThread.h"
#include "server/link/CServerLink.h"
#include "server/config/CConfigurationData.h"
#include "server/failover/CFailoverState.h"
#include "server/failover/CSecondaryFailoverConnectionHandler.h"
#include "server/session/SessionEnvironment.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"
#include "tests/support/UdpTestPeer.h"

namespace orun {
namespace {

using test::CRawTcpPeer;
using test::Frame;
using test::LegacyFrame;
using test::Le32s;
using Bytes = std::vector<std::uint8_t>;

// Waits end as soon as what they wait for happens; the bound only has to
// survive a loaded machine running sanitizer builds.
constexpr int kWaitMs = 20000;
constexpr std::uint32_t kLoopback = test::kLoopbackHost;
constexpr std::uint32_t kTallyId = 0x23F93A2Fu;

std::uint32_t Packed(std::uint16_t major, std::uint16_t minor, std::uint16_t third = 0, std::uint16_t fourth = 0) {
  return CSoftwareVersion(major, minor, third, fourth, SoftwarePlatform::WindowsX86).GetPacked();
}

Bytes Identity(std::uint32_t applicationId, std::uint32_t version) { return Le32s({applicationId, version}); }

Bytes FullAnswer(bool compatible) {
  Bytes payload = Le32s({kApplicationIdCrossbar, CServerLink::OwnPackedVersion()});
  payload.insert(payload.end(), {static_cast<std::uint8_t>(compatible ? 1 : 0), 0, 0, 0});
  return Frame(2, 0, payload);
}

using test::WaitFor;

class ServerLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Administration sessions serve a configuration.
    m_savedConfiguration = ProcessSessionEnvironment().configuration;
    ProcessSessionEnvironment().configuration = &m_configuration;
    for (CHandlerFamily* family : {&ClientHandlerFamily(), &AdministrationHandlerFamily(), &FailoverHandlerFamily(),
                                   &TallyHandlerFamily()})
      family->Admit();
  }
  void TearDown() override {
    m_peers.clear();
    StopListener();
    SetProcessClock(nullptr);
    // Every accepted link ends once its peer has gone.
    EXPECT_TRUE(WaitFor([] { return CLink::LiveCount() == 0; }));
    ProcessSessionEnvironment().configuration = m_savedConfiguration;
  }

  std::uint16_t StartListener(const CHandlerFactory& factory = CHandlerFactory::ForDataPort(MakeServerHandler),
                              int capacity = kMaxConnectionThreads) {
    m_listener = std::make_unique<CListeningThread>(kLoopback, 0, factory, capacity);
    EXPECT_TRUE(m_listener->Start());
    EXPECT_TRUE(m_listener->WaitUntilListening(kWaitMs));
    return m_listener->GetListeningPort();
  }
  CConfigurationData m_configuration{std::string()};
  CConfigurationData* m_savedConfiguration = nullptr;

  void StopListener() {
    if (m_listener) m_listener->Stop();
    m_listener.reset();
  }
  // fromHost: another loopback address to connect from (0: 127.0.0.1).
  CRawTcpPeer& Connect(std::uint16_t port, std::uint32_t fromHost = 0) {
    m_peers.push_back(std::make_unique<CRawTcpPeer>());
    EXPECT_TRUE(m_peers.back()->Connect(port, 0, fromHost));
    return *m_peers.back();
  }
  // A peer that has completed the framed handshake as appId.
  CRawTcpPeer& Handshake(std::uint16_t port, std::uint32_t appId, std::uint32_t version, std::uint32_t fromHost = 0) {
    CRawTcpPeer& peer = Connect(port, fromHost);
    EXPECT_TRUE(peer.Send(Frame(1, 0, Identity(appId, version))));
    EXPECT_EQ(peer.Receive(32, kWaitMs).size(), 32u);
    return peer;
  }

  std::unique_ptr<CListeningThread> m_listener;
  std::vector<std::unique_ptr<CRawTcpPeer>> m_peers;
};

TEST_F(ServerLink, AnswersACompatibilityRequestWithTheTwelveByteResponse) {
  CRawTcpPeer& peer = Connect(StartListener());
  ASSERT_TRUE(peer.Send(Frame(1, 0, Identity(kApplicationIdDeskset, Packed(4, 3, 0, 1)))));
  EXPECT_EQ(peer.Receive(32, kWaitMs), FullAnswer(true));
  EXPECT_TRUE(WaitFor([] { return ClientHandlerFamily().LiveCount() == 1; }));
}

TEST_F(ServerLink, AnswersEachProgramByItsCompatibilityFloor) {
  struct Case {
    std::uint32_t appId;
    std::uint32_t version;
    Bytes answer;
  };
  const Case cases[] = {
      {kApplicationIdDeskset, Packed(2, 2), Frame(2, 0, {0, 0})},  // older than 2.3: the 2-byte form
      {kApplicationIdDeskset, Packed(2, 3), FullAnswer(true)},
      {kApplicationIdPortlink, Packed(2, 0), Frame(2, 0, {1, 0})},  // compatible, yet older than 2.3
      {kApplicationIdPortlink, Packed(2, 5), FullAnswer(true)},
      {kApplicationIdPortlink, Packed(1, 9), Frame(2, 0, {0, 0})},
      {0x7F6B5873u, Packed(3, 0, 9, 9), FullAnswer(false)},
      {0x7F6B5873u, Packed(3, 1), FullAnswer(true)},
      {kApplicationIdOverseer, Packed(4, 3, 3, 0), FullAnswer(false)},
      {kApplicationIdOverseer, Packed(4, 3, 3, 1), FullAnswer(true)},
      {0x241036FBu, Packed(5, 0), FullAnswer(true)},
      {kTallyId, Packed(4, 0, 0, 0), FullAnswer(false)},
      {kTallyId, Packed(4, 0, 0, 1), FullAnswer(true)},
  };
  const std::uint16_t port = StartListener();
  for (const Case& c : cases) {
    CRawTcpPeer& peer = Connect(port);
    ASSERT_TRUE(peer.Send(Frame(1, 0, Identity(c.appId, c.version))));
    EXPECT_EQ(peer.Receive(c.answer.size(), kWaitMs), c.answer) << std::hex << c.appId << " " << c.version;
    peer.Close();
  }
}

TEST_F(ServerLink, ClosesLinksThatNoHandlerServesWithoutAWord) {
  const std::uint16_t port = StartListener();
  const Bytes firsts[] = {
      Frame(1, 0, Identity(0x12345678u, Packed(4, 3))),         // unknown program
      Frame(1, 0, Identity(0, 0)),                               // no program
      Frame(1, 0, Identity(kApplicationIdCrossbar, Packed(4, 3, 3, 1))),  // failover partner on the data port
      Frame(0, 0, Identity(0x0B23A16Du, Packed(4, 3, 3, 1))),
      Frame(1, 0, {1, 2, 3}),                                    // identity too short
      Frame(2005, 0, Bytes(400)),                                // configuration before any handshake
      Bytes(20, 0x42),                                           // neither framed nor legacy
      Bytes{0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},  // legacy-looking, 18 bytes
  };
  for (const Bytes& first : firsts) {
    CRawTcpPeer& peer = Connect(port);
    ASSERT_TRUE(peer.Send(first));
    Bytes heard;
    EXPECT_TRUE(peer.WaitClosed(kWaitMs, &heard));
    EXPECT_TRUE(heard.empty());
  }
  EXPECT_EQ(ClientHandlerFamily().LiveCount(), 0);
  EXPECT_EQ(FailoverHandlerFamily().LiveCount(), 0);
}

TEST_F(ServerLink, AnApplicationIdMessageCreatesTheHandlerWithoutAnAnswer) {
  CRawTcpPeer& peer = Connect(StartListener());
  ASSERT_TRUE(peer.Send(Frame(0, 0, Identity(kApplicationIdOverseer, Packed(4, 3, 3, 1)))));
  EXPECT_TRUE(WaitFor([] { return AdministrationHandlerFamily().LiveCount() == 1; }));
  EXPECT_TRUE(peer.ReceiveFor(100).empty());
  peer.Close();
  EXPECT_TRUE(WaitFor([] { return AdministrationHandlerFamily().LiveCount() == 0; }));
}

TEST_F(ServerLink, ReadsALegacyLoginAsAFirstMessageAndServesAClient) {
  CRawTcpPeer& peer = Connect(StartListener());
  const Bytes login = LegacyFrame(1000, 0, Bytes(108));
  ASSERT_EQ(login.size(), 116u);
  ASSERT_TRUE(peer.Send(login));
  EXPECT_TRUE(WaitFor([] { return ClientHandlerFamily().LiveCount() == 1; }));
}

TEST_F(ServerLink, AnswersALegacyHandshakeInTheLegacyForm) {
  CRawTcpPeer& peer = Connect(StartListener());
  ASSERT_TRUE(peer.Send(LegacyFrame(1, 0, Identity(kApplicationIdDeskset, Packed(4, 3)))));
  Bytes payload = Le32s({kApplicationIdCrossbar, CServerLink::OwnPackedVersion()});
  payload.insert(payload.end(), {1, 0, 0, 0});
  EXPECT_EQ(peer.Receive(20, kWaitMs), LegacyFrame(2, 0, payload));
}

TEST_F(ServerLink, AnswersAFrameSplitOverTwoSendsOnceComplete) {
  CRawTcpPeer& peer = Connect(StartListener());
  const Bytes request = Frame(1, 0, Identity(kApplicationIdDeskset, Packed(4, 3)));
  ASSERT_TRUE(peer.Send(request.data(), 10));
  EXPECT_TRUE(peer.ReceiveFor(50).empty());
  ASSERT_TRUE(peer.Send(request.data() + 10, request.size() - 10));
  EXPECT_EQ(peer.Receive(32, kWaitMs), FullAnswer(true));
  EXPECT_TRUE(peer.ReceiveFor(50).empty());
}

TEST_F(ServerLink, DiscardsAnOversizedOrMalformedFrameAndKeepsTheLink) {
  CRawTcpPeer& peer = Handshake(StartListener(), kApplicationIdDeskset, Packed(4, 3));
  Bytes oversized = Frame(2005, 0);
  oversized[4] = 0xA1;  // length 100,001: longer than the buffer
  oversized[5] = 0x86;
  oversized[6] = 0x01;
  ASSERT_TRUE(peer.Send(oversized));
  Bytes badStop = Frame(2005, 0, {1, 2});
  badStop.back() = 0;
  ASSERT_TRUE(peer.Send(badStop));
  SleepMs(30);
  ASSERT_TRUE(peer.Send(Frame(1, 0, Identity(kApplicationIdDeskset, Packed(4, 3)))));
  EXPECT_EQ(peer.Receive(32, kWaitMs), FullAnswer(true));
}

TEST_F(ServerLink, ManyPeersHandshakeAtOnce) {
  const std::uint16_t port = StartListener();
  constexpr int kPeers = 64;
  for (int i = 0; i < kPeers; ++i) Connect(port);
  for (auto& peer : m_peers) ASSERT_TRUE(peer->Send(Frame(1, 0, Identity(kApplicationIdPortlink, Packed(4, 2)))));
  for (auto& peer : m_peers) EXPECT_EQ(peer->Receive(32, kWaitMs), FullAnswer(true));
  // No check that all 64 are alive at one moment: these peers send no
  // keep-alives, so on a slow machine the first ones reach the 3.5 s receive
  // time-out before the last one is served.
  m_peers.clear();
  EXPECT_TRUE(WaitFor([] { return ClientHandlerFamily().LiveCount() == 0 && CLink::LiveCount() == 0; }));
}

TEST_F(ServerLink, RefusesConnectionsBeyondItsCapacity) {
  const std::uint16_t port = StartListener(CHandlerFactory::ForDataPort(MakeServerHandler), 2);
  Handshake(port, kApplicationIdDeskset, Packed(4, 3));
  Handshake(port, kApplicationIdDeskset, Packed(4, 3));
  CRawTcpPeer& third = Connect(port);
  Bytes heard;
  EXPECT_TRUE(third.WaitClosed(kWaitMs, &heard));
  EXPECT_TRUE(heard.empty());
}

TEST_F(ServerLink, OneAddressHoldsAtMostItsShareOfTheDataPortAndGetsAPlaceBackWhenALinkEnds) {
  test::CTraceCapture trace;
  const std::uint16_t port = StartListener();
  constexpr std::uint32_t kCrowded = test::kOtherLoopbackHost;
  constexpr std::uint32_t kElsewhere = test::kOtherLoopbackHost + 1;
  for (int i = 0; i < kMaxDataLinksPerAddress; ++i) Connect(port, kCrowded);
  ASSERT_TRUE(WaitFor([] { return CLink::LiveCount() == kMaxDataLinksPerAddress; }));
  CRawTcpPeer& refused = Connect(port, kCrowded);
  Bytes heard;
  EXPECT_TRUE(refused.WaitClosed(kWaitMs, &heard));
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(WaitFor([&] { return trace.Count("too many connections from its address") == 1; })) << trace.All();
  for (const std::string& line : trace.Lines()) {
    if (line.find("too many connections") != std::string::npos) {
      EXPECT_NE(line.find("[127.0.0.2:"), std::string::npos) << line;
    }
  }
  // Another address is served meanwhile.
  Handshake(port, kApplicationIdPortlink, Packed(4, 3), kElsewhere);
  // A link that ends gives its address the place back.
  m_peers.front()->Close();
  ASSERT_TRUE(WaitFor([] { return CLink::LiveCount() <= kMaxDataLinksPerAddress; }));
  Handshake(port, kApplicationIdPortlink, Packed(4, 3), kCrowded);
}

TEST_F(ServerLink, TheFailoverPortServesOnlyThePartnerServer) {
  // A running secondary's state, which the failover handlers report into.
  CFailoverState secondary(FailoverRole::Secondary, {}, nullptr);
  PublishFailoverState(&secondary);
  struct Unpublish {
    ~Unpublish() { PublishFailoverState(nullptr); }
  } unpublish;
  const std::uint16_t partnerPort = StartListener(CHandlerFactory::ForFailoverPort(kLoopback, MakeFailoverHandler));
  Handshake(partnerPort, kApplicationIdCrossbar, Packed(4, 3, 3, 1));
  EXPECT_TRUE(WaitFor([] { return FailoverHandlerFamily().LiveCount() == 1; }));
  CRawTcpPeer& client = Connect(partnerPort);
  ASSERT_TRUE(client.Send(Frame(1, 0, Identity(kApplicationIdDeskset, Packed(4, 3)))));
  EXPECT_TRUE(client.WaitClosed(kWaitMs));
  m_peers.clear();
  // The partner's handler reports its link's end into the state, which
  // this test owns: it must be gone before the state is.
  EXPECT_TRUE(WaitFor([] { return FailoverHandlerFamily().LiveCount() == 0; }));
  StopListener();

  const std::uint16_t strangerPort = StartListener(CHandlerFactory::ForFailoverPort(0x0A010203u, MakeFailoverHandler));  // 10.1.2.3
  CRawTcpPeer& stranger = Connect(strangerPort);
  ASSERT_TRUE(stranger.Send(Frame(1, 0, Identity(kApplicationIdCrossbar, Packed(4, 3, 3, 1)))));
  Bytes heard;
  EXPECT_TRUE(stranger.WaitClosed(kWaitMs, &heard));
  EXPECT_TRUE(heard.empty());
  m_peers.clear();
  EXPECT_TRUE(WaitFor([] { return CLink::LiveCount() == 0; }));
}

TEST_F(ServerLink, AFamilyShuttingDownClosesItsLinksAndAdmitsNoNewOnes) {
  const std::uint16_t port = StartListener();
  CRawTcpPeer& served = Handshake(port, kApplicationIdDeskset, Packed(4, 3));
  EXPECT_TRUE(WaitFor([] { return ClientHandlerFamily().LiveCount() == 1; }));
  ShutdownClientConnectionHandlers();
  EXPECT_EQ(ClientHandlerFamily().LiveCount(), 0);
  EXPECT_TRUE(served.WaitClosed(kWaitMs));
  CRawTcpPeer& late = Connect(port);
  ASSERT_TRUE(late.Send(Frame(1, 0, Identity(kApplicationIdDeskset, Packed(4, 3)))));
  Bytes heard;
  EXPECT_TRUE(late.WaitClosed(kWaitMs, &heard));
  EXPECT_TRUE(heard.empty());
  // Other families are not affected.
  Handshake(port, kApplicationIdOverseer, Packed(4, 3, 3, 1));
  EXPECT_TRUE(WaitFor([] { return AdministrationHandlerFamily().LiveCount() == 1; }));
  ClientHandlerFamily().Admit();
}

TEST_F(ServerLink, StopsListeningAtOnce) {
  StartListener();
  const std::uint64_t before = MonotonicNs();
  StopListener();
  EXPECT_LT(MonotonicNs() - before, 50'000'000u);  // woken, not after its 100 ms accept wait
}

TEST_F(ServerLink, AdministrationLinksTakeFramesLargerThanAClientsBuffer) {
  struct Row {
    std::uint32_t appId;
    std::uint32_t version;
    bool refused;
  };
  const Row rows[] = {
      {kApplicationIdOverseer, Packed(4, 3, 3, 1), false},  // 500,000-byte buffers
      {kApplicationIdDeskset, Packed(4, 3), true},          // 100,000-byte buffers
  };
  const std::uint16_t port = StartListener();
  for (const Row& row : rows) {
    test::CTraceCapture trace;
    CRawTcpPeer& peer = Handshake(port, row.appId, row.version);
    SleepMs(30);  // the buffers grow between passes
    ASSERT_TRUE(peer.Send(Frame(6001, 0, Bytes(200000, 0x33))));
    if (row.refused) {
      // The rest of the refused frame is discarded with it: the stream cannot be resynchronised.
      EXPECT_TRUE(WaitFor([&] { return trace.All().find("Message size invalid") != std::string::npos; }));
    } else {
      ASSERT_TRUE(peer.Send(Frame(1, 0, Identity(row.appId, row.version))));
      EXPECT_EQ(peer.Receive(32, kWaitMs), FullAnswer(true));
      EXPECT_EQ(trace.All().find("Message size invalid"), std::string::npos);
    }
    peer.Close();
  }
}

TEST_F(ServerLink, ForcedShutdownEndsEveryLink) {
  const std::uint16_t port = StartListener();
  Handshake(port, kApplicationIdDeskset, Packed(4, 3));
  Handshake(port, kApplicationIdOverseer, Packed(4, 3, 3, 1));
  Connect(port);  // no handshake yet
  EXPECT_TRUE(WaitFor([] { return CLink::LiveCount() == 3; }));
  CLink::ShutdownLinks();
  EXPECT_EQ(CLink::LiveCount(), 0);
  for (auto& peer : m_peers) EXPECT_TRUE(peer->WaitClosed(kWaitMs));
}

// Random bytes from many peers, with and without a handshake first: the
// server answers or closes, and keeps serving.
TEST_F(ServerLink, SurvivesRandomBytesFromItsPeers) {
  const unsigned seed = std::random_device{}();
  std::printf("ServerLink random bytes: SEED=%u\n", seed);
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const std::uint16_t port = StartListener();
  for (int i = 0; i < 40; ++i) {
    CRawTcpPeer& peer = random() % 2 ? Handshake(port, kApplicationIdDeskset, Packed(4, 3)) : Connect(port);
    for (int chunk = 0, chunks = 1 + static_cast<int>(random() % 4); chunk < chunks; ++chunk) {
      Bytes bytes = random() % 3 == 0 ? Frame(static_cast<std::uint16_t>(random()), static_cast<std::uint16_t>(random()),
                                              Bytes(random() % 64, static_cast<std::uint8_t>(random())))
                                      : Bytes(random() % 300);
      for (std::size_t k = 0; k < bytes.size(); k += 1 + random() % 7) bytes[k] = static_cast<std::uint8_t>(random());
      if (!peer.Send(bytes)) break;  // the server may have closed already
    }
  }
  SleepMs(50);
  m_peers.clear();
  EXPECT_TRUE(WaitFor([] { return CLink::LiveCount() == 0; }));
  CRawTcpPeer& last = Connect(port);
  ASSERT_TRUE(last.Send(Frame(1, 0, Identity(kApplicationIdDeskset, Packed(4, 3)))));
  EXPECT_EQ(last.Receive(32, kWaitMs), FullAnswer(true));
}

// Time-driven cases run on a manual clock.
class ServerLinkTimed : public ServerLink {
 protected:
  void SetUp() override {
    ServerLink::SetUp();
    m_port = StartListener();
    SetProcessClock(&m_clock);
  }
  // Lets the link threads finish their current pass at the current manual time
  // (a thread restarts its keep-alive interval just after a send the peer already sees).
  static void Settle() { SleepMs(60); }
  CRawTcpPeer& SettledHandshake(std::uint32_t appId, std::uint32_t version) {
    CRawTcpPeer& peer = Handshake(m_port, appId, version);
    Settle();
    return peer;
  }

  CManualClock m_clock;
  std::uint16_t m_port = 0;
};

TEST_F(ServerLinkTimed, SendsKeepAlivesAfter1250MsOfSilence) {
  CRawTcpPeer& peer = SettledHandshake(kApplicationIdDeskset, Packed(4, 3));
  m_clock.AdvanceMs(1200);
  EXPECT_TRUE(peer.ReceiveFor(60).empty());
  m_clock.AdvanceMs(50);
  EXPECT_EQ(peer.Receive(20, kWaitMs), Frame(kKeepAliveMessageId, 3500));
}

TEST_F(ServerLinkTimed, SendsKeepAlivesOnlyToPeersThatTakeThem) {
  struct Case {
    std::uint32_t appId;
    std::uint32_t version;
    bool keepAlives;
  };
  const Case cases[] = {
      {kTallyId, Packed(4, 1), false},
      {0x658AAD6Du, Packed(4, 0, 6, 7), false},
      {0x658AAD6Du, Packed(4, 0, 6, 8), true},
      {0x1277B497u, Packed(3, 9), false},
      {0x1277B497u, Packed(4, 1), true},
  };
  for (const Case& c : cases) {
    CRawTcpPeer& peer = Connect(m_port);
    ASSERT_TRUE(peer.Send(Frame(0, 0, Identity(c.appId, c.version))));
    ASSERT_TRUE(WaitFor([] { return ClientHandlerFamily().LiveCount() + TallyHandlerFamily().LiveCount() == 1; }));
    Settle();
    m_clock.AdvanceMs(1300);
    // The idle link sees the clock's jump at its next pass: at most kLinkPassWaitMs away.
    const Bytes heard = peer.ReceiveFor(kLinkPassWaitMs + 150);
    EXPECT_EQ(heard == Frame(kKeepAliveMessageId, 3500), c.keepAlives) << std::hex << c.appId << " " << c.version;
    // The tally display hears its state message then, never a keep-alive.
    const Bytes keepAlive = Frame(kKeepAliveMessageId, 3500);
    EXPECT_TRUE(c.keepAlives || std::search(heard.begin(), heard.end(), keepAlive.begin(), keepAlive.end()) == heard.end());
    EXPECT_TRUE(c.keepAlives || c.appId == kTallyId || heard.empty());
    peer.Close();
    ASSERT_TRUE(WaitFor([] { return ClientHandlerFamily().LiveCount() + TallyHandlerFamily().LiveCount() == 0; }));
  }
}

TEST_F(ServerLinkTimed, ClosesAfter3500MsOfSilence) {
  CRawTcpPeer& peer = SettledHandshake(kApplicationIdDeskset, Packed(4, 3));
  m_clock.AdvanceMs(3400);
  Settle();
  ASSERT_TRUE(peer.Send(Frame(kKeepAliveMessageId, 3500)));  // anything received restarts the wait
  Settle();
  m_clock.AdvanceMs(3400);
  Bytes heard;
  EXPECT_FALSE(peer.WaitClosed(60, &heard));
  m_clock.AdvanceMs(100);
  EXPECT_TRUE(peer.WaitClosed(kWaitMs));
  EXPECT_TRUE(WaitFor([] { return ClientHandlerFamily().LiveCount() == 0; }));
}

TEST_F(ServerLinkTimed, AFrameLeftIncompleteClosesTheLinkAtTheReceiveTimeout) {
  // A peer dripping one byte every 2 s: the bytes of an unfinished frame are no activity.
  CRawTcpPeer& peer = SettledHandshake(kApplicationIdDeskset, Packed(4, 3));
  const Bytes frame = Frame(2005, 0, Bytes(400));
  ASSERT_TRUE(peer.Send(frame.data(), 16));
  Settle();
  m_clock.AdvanceMs(2000);
  ASSERT_TRUE(peer.Send(frame.data() + 16, 1));
  Settle();
  m_clock.AdvanceMs(1400);
  Settle();
  EXPECT_FALSE(peer.WaitClosed(60));
  m_clock.AdvanceMs(200);
  EXPECT_TRUE(peer.WaitClosed(kWaitMs));
}

TEST_F(ServerLinkTimed, ClosesLinksThatNeverIdentifyThemselvesAndReportsThemOncePerInterval) {
  Settle();  // a count left by an earlier test is reported before the capture starts
  test::CTraceCapture trace;
  // Silent, keep-alives only, and a head dripped byte by byte before any identity.
  std::vector<CRawTcpPeer*> peers;
  for (int i = 0; i < 3; ++i) peers.push_back(&Connect(m_port));
  ASSERT_TRUE(WaitFor([] { return CLink::LiveCount() == 3; }));
  const Bytes head = Frame(1, 0, Identity(kApplicationIdDeskset, Packed(4, 3)));
  for (int step = 0; step < 3; ++step) {
    ASSERT_TRUE(peers[1]->Send(Frame(kKeepAliveMessageId, 3500)));
    ASSERT_TRUE(peers[2]->Send(head.data() + step, 1));
    Settle();
    m_clock.AdvanceMs(1000);
  }
  // The silent peer and the dripper send no complete frame: closed at the receive time-out.
  m_clock.AdvanceMs(kLinkReceiveTimeoutMs - 3000 - 100);
  Settle();
  for (CRawTcpPeer* peer : peers) EXPECT_FALSE(peer->WaitClosed(20));
  m_clock.AdvanceMs(200);
  EXPECT_TRUE(peers[0]->WaitClosed(kWaitMs));
  EXPECT_TRUE(peers[2]->WaitClosed(kWaitMs));
  EXPECT_FALSE(peers[1]->WaitClosed(20));
  // Keep-alives keep the link alive only until it has to name itself.
  m_clock.AdvanceMs(kLinkIdentifyTimeoutMs - kLinkReceiveTimeoutMs);
  EXPECT_TRUE(peers[1]->WaitClosed(kWaitMs));
  ASSERT_TRUE(WaitFor([] { return CLink::LiveCount() == 0; }));

  // One line for all of them, once the interval is over; none per link.
  Settle();
  EXPECT_EQ(trace.Count("[Connections]:"), 0);
  m_clock.AdvanceMs(kFloodReportIntervalMs);
  ASSERT_TRUE(WaitFor([&] { return trace.Count("[Connections]:") > 0; }));
  SleepMs(300);
  EXPECT_EQ(trace.Count("[Connections]:"), 1) << trace.All();
  EXPECT_EQ(trace.Count("[Connections]: 3 connection(s)"), 1) << trace.All();
  EXPECT_EQ(trace.Count("Closing connection due to communication timeout"), 0) << trace.All();
}

TEST_F(ServerLinkTimed, KeepsItsOwnTimeoutWhateverAPeerAnnounces) {
  CRawTcpPeer& peer = SettledHandshake(kApplicationIdDeskset, Packed(4, 3));
  ASSERT_TRUE(peer.Send(Frame(kKeepAliveMessageId, 0)));  // a 0 must not close the link at once
  Settle();
  EXPECT_FALSE(peer.WaitClosed(60));
  ASSERT_TRUE(peer.Send(Frame(kKeepAliveMessageId, 60000)));
  Settle();
  m_clock.AdvanceMs(3500);
  EXPECT_TRUE(peer.WaitClosed(kWaitMs));
}

}  // namespace
}  // namespace orun
