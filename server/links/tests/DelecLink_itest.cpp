// The Delec link against the matrix simulator over TCP on 127.0.0.1: the
// real trunking thread and channel handlers, a real configuration and real
// client sessions for the panel P (client 0) and its trunk device D (client 1).
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <thread>

#include <algorithm>

#include "common/base/VersionStamp.h"
#include "common/records/ClientTypes.h"
#include "platform/Ipv4Text.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/CDelecChannelTable.h"
#include "server/links/CDelecLink.h"
#include "server/links/CDelecTrunkingThread.h"
#include "server/links/DelecFrame.h"
#include "server/session/tests/SessionTestSupport.h"
#include "tests/support/RawTcpPeer.h"
#include "tools/delecsim/CMatrixSim.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;
using delecsim::CMatrixSim;

// Client indexes double as channel numbers: the simulator is asked about channel 0 for the panel
// and channel 2 for the second panel.
constexpr int kDelecPanel = 0;
constexpr int kDelecDevice = 1;
constexpr int kSecondPanel = 2;
constexpr int kDelecWaitMs = 5000;

// Polls on the test's own thread, and tests the condition before the deadline, so it runs at least
// once. Conditions may have side effects, as those that drain a queue or send bytes do, and they
// run again until one succeeds.
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = kDelecWaitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Builds 13 fixed bytes and then the text, whose length is the last fixed byte: "TEST" gives 04
// there and 17 bytes in all. The length is cast to one byte, so the text must stay under 256
// characters.
Bytes ElementConfig(std::uint8_t key, std::uint8_t clearanceHigh, const std::string& text) {
  Bytes payload{0x00, key, 0xFF, 0x10, 0x00, clearanceHigh, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(text.size())};
  payload.insert(payload.end(), text.begin(), text.end());
  return payload;
}

// Joins a session world, the link, the simulator and the trunking thread. SetUp only creates the
// thread object; each test calls Start() itself, directly or through StartConnected, so it can
// change options and links first without a lock.
class DelecLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulator opens first because its BasePort() goes into the link's settings below.
    ASSERT_TRUE(m_sim.Open(0, 3));
    CConfigurationData& config = *m_world.configuration;
    m_world.AddClient(kDelecPanel, 10, "PANEL");
    const std::int16_t device = m_world.AddClient(kDelecDevice, kDelecTrunkType, "TRUNK");
    config.SetLabelLink(kDelecPanel, LabelLink::AssociatedFourwire, device);
    // Client 2 is a second panel on the same device: client 1 between them has no device.
    config.SetLabelLink(m_world.AddClient(kSecondPanel, 10, "SECOND"), LabelLink::AssociatedFourwire, device);
    tagSystemOptions& options = config.System().Options();
    options.primaryServerAddress = Ipv4FromText("127.0.0.1");
    options.delecOratisAddress[0] = Ipv4FromText("127.0.0.1");
    options.delecOratisPort[0] = m_sim.BasePort();
    // The link holds a pointer to the environment and the environment one to the link. This half
    // is set before the trunking object is built from that environment.
    m_world.environment.delec = &m_link;
    m_trunking = std::make_unique<CDelecTrunkingThread>(m_world.environment, CDelecChannelTable::Process());
  }
  void TearDown() override {
    // m_trunking is null when SetUp stopped at a failed assertion, as TearDown runs even then. The
    // thread stops before the simulator closes, so it does not see the matrix go away and start
    // reconnecting during the teardown.
    if (m_trunking) m_trunking->Stop();
    m_sim.Close();
  }

  // Returns once channel 0 is connected; channel 2 may still be on its way, so tests that need it
  // must wait for it themselves.
  void StartConnected() {
    ASSERT_TRUE(m_trunking->Start());
    m_world.Connected(kDelecPanel);
    m_world.Connected(kDelecDevice);
    ASSERT_TRUE(m_sim.WaitConnected(0, true, kDelecWaitMs));
  }
  // The index of the next frame of channel 0 with the id after `from`.
  int Next(int id, std::size_t from) { return m_sim.WaitForFrame(0, id, from, kDelecWaitMs); }
  bool PanelDisabled() {
    // The trunking thread changes the configuration while the tests run, so it is read under the
    // lock. The lock ends with the call, which lets a polling test give the writer its turn.
    CConfigurationReadLock lock(*m_world.configuration);
    bool disabled = false;
    m_world.configuration->GetLabelDisabled(kDelecPanel, disabled);
    return disabled;
  }
  // The tests read a negative result as a key that has no label yet.
  std::int16_t KeyLabel(int number) {
    CConfigurationReadLock lock(*m_world.configuration);
    return m_world.configuration->GetLabelId(kSystemDelec, 0, 0, number);
  }

  test::CSessionWorld m_world;
  // Members are destroyed in reverse order: the trunking object goes first, then the simulator and
  // the link, and last the world whose environment the others point to.
  CDelecLink m_link{CDelecChannelTable::Process(), &m_world.environment};
  CMatrixSim m_sim;
  std::unique_ptr<CDelecTrunkingThread> m_trunking;
};

TEST_F(DelecLinkTest, ConnectsOnlyWhileTheTrunkDeviceIsOnlineAndPings) {
  ASSERT_TRUE(m_trunking->Start());
  m_world.Connected(kDelecPanel);
  ASSERT_TRUE(WaitUntil([&] { return m_trunking->State() == 1; }));
  // A wait that should fail takes its full time, here 300 ms, so it is kept short.
  EXPECT_FALSE(m_sim.WaitConnected(0, true, 300)) << "no connection before the trunk device is online";
  EXPECT_EQ(m_trunking->GetTrunkingStatus(), 2);

  m_world.Connected(kDelecDevice);
  ASSERT_TRUE(m_sim.WaitConnected(0, true, kDelecWaitMs));
  EXPECT_TRUE(m_sim.WaitConnected(2, true, kDelecWaitMs)) << "the link's other channels follow the first";
  EXPECT_EQ(m_sim.AcceptedCount(1), 0) << "client 1 has no associated device: only its channel stays unserved";
  const int first = Next(0x10, 0);
  ASSERT_GE(first, 0);
  // Searching from first + 1 keeps the same ping from being found twice.
  const int second = Next(0x10, static_cast<std::size_t>(first) + 1);
  ASSERT_GE(second, 0);
  const auto frames = m_sim.Frames();
  // The ping carries the low byte of the program's own fourth version number, so the expected
  // bytes are built from it and do not break with a new build.
  const auto build = static_cast<std::uint8_t>(OwnFileVersion().fourth);
  const Bytes ping{0x80, 0xC8, 0x0A, 0x01, build, 0x04, 0x01, 0x00, 0x01};
  // The sequence counts from 1 on the new connection, and the two pings are otherwise the same.
  EXPECT_EQ(frames[static_cast<std::size_t>(first)].wire, CMatrixSim::Encode(1, 0x10, ping));
  EXPECT_EQ(frames[static_cast<std::size_t>(second)].wire, CMatrixSim::Encode(2, 0x10, ping));
  // Only a lower bound is checked, so a slow machine that delays the second ping does not fail the
  // test.
  EXPECT_GE(frames[static_cast<std::size_t>(second)].atMs - frames[static_cast<std::size_t>(first)].atMs, 900u);
  EXPECT_TRUE(WaitUntil([&] { return m_trunking->GetTrunkingStatus() == 3; }));
  EXPECT_FALSE(PanelDisabled());
  EXPECT_TRUE(m_world.tables->RemoteSystems().TestBit(kDelecSystemConnectionBase));

  // The device logs out: the channel closes and the panel's label is disabled.
  m_world.Session(kDelecDevice).SetOnline(false);
  EXPECT_TRUE(m_sim.WaitConnected(0, false, kDelecWaitMs));
  EXPECT_TRUE(m_sim.WaitConnected(2, false, kDelecWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return PanelDisabled(); }));
  EXPECT_TRUE(WaitUntil([&] { return !m_world.tables->RemoteSystems().TestBit(kDelecSystemConnectionBase); }));
}

TEST_F(DelecLinkTest, MatrixConfigurationBecomesTheKeysLabelsAndThePanelsSelectors) {
  StartConnected();
  // The matrix's ping is not acknowledged and asks for one RESET.
  const std::size_t start = m_sim.FrameCount();
  ASSERT_TRUE(m_sim.SendRaw(0, {0xFF, 0x06, 0x01, 0xD1, 0xC0, 0x11}));
  // Two pings have now gone out. Neither may be acknowledged: the first FC frame searched for from
  // start further down has to name sequence 3, that of the element configuration.
  ASSERT_TRUE(m_sim.Send(0, 0x11, {}));
  const int reset = Next(0x01, start);
  ASSERT_GE(reset, 0);
  EXPECT_TRUE(m_sim.Frames()[static_cast<std::size_t>(reset)].payload.empty());

  // An element configuration whose mask FF travels as FE 01.
  const Bytes config = ElementConfig(1, 0x04, "TEST");
  const Bytes wire = CMatrixSim::Encode(3, 0x31, config);
  const Bytes escapedMask{0x01, 0xFE, 0x01, 0x10};  // key 1, mask FF, function 10
  // Makes sure the bytes sent really hold the escape; otherwise the test could pass without the
  // link ever undoing one.
  ASSERT_NE(std::search(wire.begin(), wire.end(), escapedMask.begin(), escapedMask.end()), wire.end());
  ASSERT_TRUE(m_sim.SendRaw(0, wire));
  const int ack = Next(0xFC, start);
  ASSERT_GE(ack, 0);
  const auto acked = m_sim.Frames()[static_cast<std::size_t>(ack)];
  // The acknowledgement has sequence 0 and carries the sequence it answers and a code, 00 for
  // accepted. Its LRC is C0 ^ FC ^ 03 = 3F, written here as 3C ^ 3.
  EXPECT_EQ(acked.wire, (Bytes{0xFF, 0x08, 0x00, 0x3C ^ 3, 0xC0, 0xFC, 0x03, 0x00}));
  std::int16_t label = -1;
  ASSERT_TRUE(WaitUntil([&] {
    CConfigurationReadLock lock(*m_world.configuration);
    return m_world.configuration->SelectorAssignments().Get(kDelecPanel)->selectorCount == 1;
  }));
  // Taken from the steady clock in milliseconds to be compared with the simulator's atMs stamp.
  const auto rebuiltAt = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now().time_since_epoch())
                                                      .count());
  // The acknowledgement may be stamped a little after the change that started the 500 ms, so 50 ms
  // are allowed for that.
  EXPECT_GE(rebuiltAt - acked.atMs, 450u) << "the selectors follow 500 ms after the last change";
  {
    CConfigurationReadLock lock(*m_world.configuration);
    const tagSelectorAssignment& entry = m_world.configuration->SelectorAssignments().Get(kDelecPanel)->entries[0];
    label = entry.labelId;
    EXPECT_EQ(entry.type, kSelectorTalkListen);
    EXPECT_EQ(entry.flags, kEntryLatchDisable);
    EXPECT_EQ(m_world.configuration->GetExternalNameLong(label, false), "TEST");
  }
  EXPECT_EQ(label, KeyLabel(1));

  // A frame with a wrong LRC is answered with code 08 and changes nothing.
  const std::size_t beforeBad = m_sim.FrameCount();
  ASSERT_TRUE(m_sim.SendWithSequence(0, 4, 0x31, ElementConfig(2, 0x00, "BAD"), 0x5A));
  // A good frame follows the bad one on the same connection. Once its key 3 has a label, the bad
  // frame before it has been dealt with, so the missing label of key 2 is a result and not just a
  // matter of waiting too little.
  ASSERT_TRUE(m_sim.SendWithSequence(0, 5, 0x07, {0x00, 0x03, 0x02, 'O', 'K'}));
  const int badAck = Next(0xFC, beforeBad);
  ASSERT_GE(badAck, 0);
  EXPECT_EQ(m_sim.Frames()[static_cast<std::size_t>(badAck)].payload, (Bytes{0x04, 0x08}));
  ASSERT_GE(Next(0xFC, static_cast<std::size_t>(badAck) + 1), 0);
  EXPECT_TRUE(WaitUntil([&] { return KeyLabel(3) >= 0; }));
  EXPECT_EQ(KeyLabel(2), -1) << "the corrupt frame made no label";

  // The panel's talk and listen presses become KEY messages.
  const std::size_t beforeKeys = m_sim.FrameCount();
  CClientSession& panel = m_world.Session(kDelecPanel);
  {
    CConfigurationEditLock lock(*m_world.configuration);
    ASSERT_TRUE(panel.SetTalkListen(kTalkOn, label));
  }
  const int talk = Next(0x04, beforeKeys);
  ASSERT_GE(talk, 0);
  // The payload names key 1, then the state 01 for talk, and ends with the function 10 from the
  // key's element configuration.
  EXPECT_EQ(m_sim.Frames()[static_cast<std::size_t>(talk)].payload, (Bytes{0x00, 0x01, 0x01, 0x10}));
  {
    CConfigurationEditLock lock(*m_world.configuration);
    ASSERT_TRUE(panel.SetTalkListen(kListenOn, label));
  }
  const int listen = Next(0x04, static_cast<std::size_t>(talk) + 1);
  ASSERT_GE(listen, 0);
  // The talk is still on, so listen adds 04 to 01 and the state byte becomes 05.
  EXPECT_EQ(m_sim.Frames()[static_cast<std::size_t>(listen)].payload, (Bytes{0x00, 0x01, 0x05, 0x10}));
}

TEST_F(DelecLinkTest, CallSignalBecomesCallNotification) {
  StartConnected();
  const std::size_t start = m_sim.FrameCount();
  ASSERT_TRUE(m_sim.Send(0, 0x31, ElementConfig(7, 0x00, "CALLER")));
  ASSERT_GE(Next(0xFC, start), 0);
  // The acknowledgement alone does not show that the label exists, so the test waits for it before
  // reading its number.
  ASSERT_TRUE(WaitUntil([&] { return KeyLabel(7) >= 0; }));
  const std::int16_t label = KeyLabel(7);
  CMessageFifo& queue = m_world.Session(kDelecPanel).Queue();
  (void)test::DrainQueue(queue);
  // Draining empties the queue, so what was taken is kept here; a message that arrives during one
  // poll is still found in a later one.
  std::vector<test::QueuedMessage> got;
  // The payload is the label's number with the low byte first: label 0x0123 would be 23 01. The
  // test expects id 4000 when the call starts and 4001 when it ends.
  auto sawCall = [&](std::uint16_t id) {
    return WaitUntil([&] {
      for (const auto& m : test::DrainQueue(queue)) got.push_back(m);
      for (const auto& m : got)
        if (m.id == id && m.payload == Bytes{static_cast<std::uint8_t>(label), static_cast<std::uint8_t>(label >> 8)})
          return true;
      return false;
    });
  };
  ASSERT_TRUE(m_sim.Send(0, 0x00, {0x00, 0x07, 0x00, 0x80}));
  EXPECT_TRUE(sawCall(4000));
  ASSERT_TRUE(m_sim.Send(0, 0x00, {0x00, 0x07, 0x01, 0x00}));  // call off, another bit on
  EXPECT_TRUE(sawCall(4001));
}

TEST_F(DelecLinkTest, SilenceClosesTheConnectionAndItReconnects) {
  // Set before the start, so the first connection already runs with the short timeout. The test
  // sends nothing from the simulator, which leaves the timeout to close the channel.
  m_trunking->SetReceiveTimeoutMs(1500);
  StartConnected();
  ASSERT_TRUE(m_sim.WaitConnected(0, false, kDelecWaitMs)) << "the matrix said nothing";
  const auto closedAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return m_sim.AcceptedCount(0) == 2; }));
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closedAt);
  // closedAt is taken after the simulator has noticed the close, so part of the second may have
  // passed; 800 ms leaves room for that.
  EXPECT_GE(after.count(), 800) << "it waits about a second before trying again";
}

TEST_F(DelecLinkTest, NotConfiguredWhileLinkOneHasNoAddress) {
  tagSystemOptions& options = m_world.configuration->System().Options();
  // The simulator's address and port are copied to the second link before the first link's address
  // is cleared.
  options.delecOratisAddress[1] = options.delecOratisAddress[0];
  options.delecOratisPort[1] = options.delecOratisPort[0];
  options.delecOratisAddress[0] = 0;
  ASSERT_TRUE(m_trunking->Start());
  m_world.Connected(kDelecPanel);
  m_world.Connected(kDelecDevice);
  ASSERT_TRUE(m_sim.WaitConnected(0, true, kDelecWaitMs)) << "link 2 serves the channel table from its start";
  // The status stays 1 although a channel is connected, because the first link has no address.
  EXPECT_EQ(m_trunking->GetTrunkingStatus(), 1);
}

TEST_F(DelecLinkTest, ChangedLinkSettingsRebuildTheChannels) {
  CMatrixSim other;
  ASSERT_TRUE(other.Open(0, 1));
  // Opening and closing a second simulator yields a port that was free a moment ago, so connecting
  // there is refused.
  const std::uint16_t port = other.BasePort();
  other.Close();  // nothing listens at the first setting
  tagSystemOptions& options = m_world.configuration->System().Options();
  options.delecOratisPort[0] = port;
  ASSERT_TRUE(m_trunking->Start());
  m_world.Connected(kDelecPanel);
  m_world.Connected(kDelecDevice);
  // Waits until the thread is running with the old port. A change made earlier could be picked up
  // as its first setting, and no rebuild would be tested.
  ASSERT_TRUE(WaitUntil([&] { return m_trunking->State() == 1; }));
  {
    // The thread is running now, so this change needs the edit lock, unlike the one made before
    // Start().
    CConfigurationEditLock lock(*m_world.configuration);
    options.delecOratisPort[0] = m_sim.BasePort();
  }
  EXPECT_TRUE(m_sim.WaitConnected(0, true, kDelecWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return m_trunking->State() == 2; }));
}

TEST_F(DelecLinkTest, TheLinksFirstChannelConnectsAloneUntilOneIsUp) {
  // Panel 2 gets a device of its own, so the two channels go online apart.
  const std::int16_t device3 = m_world.AddClient(3, kDelecTrunkType, "TRUNK3");
  m_world.configuration->SetLabelLink(kSecondPanel, LabelLink::AssociatedFourwire, device3);
  m_sim.Refuse(0);  // channel 0's matrix port refuses: it keeps the first-channel slot and retries
  ASSERT_TRUE(m_trunking->Start());
  m_world.Connected(kDelecPanel);
  m_world.Connected(kSecondPanel);
  ASSERT_TRUE(WaitUntil([&] { return m_trunking->State() == 1; }));
  m_world.Connected(kDelecDevice);
  // Channel 0 must hold the slot before device 3 comes online; otherwise channel 2 could take it
  // first and connect.
  ASSERT_TRUE(WaitUntil([] { return CDelecChannelTable::Process().FirstChannel(0) == 0; }));
  m_world.Connected(3);
  // The 1500 ms are longer than the wait of about a second between attempts, so channel 0 gets to
  // retry while channel 2 must stay back.
  EXPECT_FALSE(m_sim.WaitConnected(2, true, 1500)) << "channel 2 waits while channel 0 holds the slot";
  m_world.Session(kDelecDevice).SetOnline(false);  // channel 0 lets the slot go
  EXPECT_TRUE(m_sim.WaitConnected(2, true, kDelecWaitMs));
}

TEST_F(DelecLinkTest, AStopEndsAtOnceWhileTheMatrixReadsNothing) {
  // A matrix that never reads, with a small receive buffer, sends frames the
  // channel must acknowledge until the acknowledgements fill the link: the
  // channel's send then waits, and it reads no more, so the matrix can send
  // nothing either.
  test::CRawTcpPeer matrix;
  const std::uint16_t port = matrix.Listen(4096);
  ASSERT_NE(port, 0);
  m_world.configuration->SetLabelLink(kSecondPanel, LabelLink::AssociatedFourwire, -1);  // channel 0 alone
  m_world.configuration->System().Options().delecOratisPort[0] = port;
  ASSERT_TRUE(m_trunking->Start());
  m_world.Connected(kDelecPanel);
  m_world.Connected(kDelecDevice);
  ASSERT_TRUE(matrix.AcceptOne(kDelecWaitMs));
  ASSERT_TRUE(WaitUntil([&] { return m_trunking->State() == 2; }));
  Bytes frames;
  // 512 frames go out in one buffer, so each send call asks for many acknowledgements. The
  // sequence wraps at 256 through the cast.
  for (int i = 0; i < 512; ++i) {
    const Bytes frame = CMatrixSim::Encode(static_cast<std::uint8_t>(i), kDelecReset, {});
    frames.insert(frames.end(), frame.begin(), frame.end());
  }
  // MSG_DONTWAIT makes a full link return an error instead of blocking the test. A send may take
  // part of the buffer and cut a frame; the next one begins with a start byte again, where the
  // parser recovers.
  auto sendsTaken = [&] { return send(matrix.Descriptor(), frames.data(), frames.size(), MSG_DONTWAIT) > 0; };
  bool stalled = false;
  // Filling takes the channel about a second, 3-6 s under ThreadSanitizer on
  // two busy cores: the deadline only ends a run where it never fills.
  const auto fillEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!stalled && std::chrono::steady_clock::now() < fillEnd) {
    if (sendsTaken()) continue;
    // A single refused send may just mean that the channel is behind. The link counts as stalled
    // after 300 ms in which no send was taken; a send that succeeds during the wait adds its bytes
    // and the loop goes on.
    stalled = !WaitUntil(sendsTaken, 300);
  }
  ASSERT_TRUE(stalled) << "the link never filled";
  const auto stopAt = std::chrono::steady_clock::now();
  // Stop() has to end the waiting send itself, since the matrix still reads nothing. TearDown
  // calls Stop() once more, so a second call must do no harm.
  m_trunking->Stop();
  const auto tookMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopAt).count();
  EXPECT_LT(tookMs, 1000) << "a send waiting on the matrix held the stop";
  EXPECT_TRUE(matrix.WaitClosed(kDelecWaitMs));
}

}  // namespace
}  // namespace orun
