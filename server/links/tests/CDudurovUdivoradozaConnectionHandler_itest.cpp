/*
 * Connects tally displays and a raw TCP peer to a real data-port listener on loopback and checks
 * the state, level and phone-line description frames they receive. The fixture points the
 * process-wide session environment at its own small world, starts the listener on a port the
 * system picks, and restores the environment only after the handlers have ended. Displays announce
 * a packed software version, which decides what they get: 4.0 receives no descriptions, 4.1
 * receives them first. Frames arrive asynchronously, so tests wait for a condition on the received
 * frames before checking them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/base/CSoftwareVersion.h"
#include "common/net/ApplicationIds.h"
#include "platform/Text.h"
#include "server/audio/CClientLevelMeters.h"
#include "server/config/ConfigurationLock.h"
#include "server/link/CHandlerFactory.h"
#include "server/link/CListeningThread.h"
#include "server/links/CDudurovUdivoradozaConnectionHandler.h"
#include "server/session/tests/SessionTestSupport.h"
#include "tests/support/Loopback.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"
#include "tools/tally/CTallyDisplay.h"

namespace orun {
namespace {

// The peers of these tests: tally devices, and panels as clients.
CConnectionHandler* MakeTallyOrClientHandler(HandlerKind kind) {
  // Only the tally kind gets the handler under test; panels and other kinds go to the ordinary
  // client factory.
  return kind == HandlerKind::Tally ? CreateDudurovUdivoradozaConnectionHandler() : MakeClientHandler(kind);
}

using Frames = std::vector<TallyFrame>;
constexpr int kWaitMs = test::kDefaultWaitMs;
constexpr std::uint16_t kLevels = 8002;
constexpr std::uint16_t kStates = 8003;
constexpr std::uint16_t kDescriptions = 8004;
constexpr int kLineA = 10;  // SIP phone lines and their four-wire clients
constexpr int kWireA = 11;
constexpr int kLineB = 12;
constexpr int kWireB = 13;
constexpr int kPanel = 3;

std::uint32_t Packed(std::uint16_t major, std::uint16_t minor, std::uint16_t third, std::uint16_t fourth) {
  return CSoftwareVersion(major, minor, third, fourth, SoftwarePlatform::WindowsX86).GetPacked();
}

int Count(const Frames& frames, std::uint16_t id) {
  return static_cast<int>(
      std::count_if(frames.begin(), frames.end(), [id](const TallyFrame& f) { return f.id == id; }));
}

// The tally messages among the frames (the handshake's answer left out).
Frames Tally(const Frames& frames) {
  Frames out;
  for (const TallyFrame& f : frames)
    if (f.id >= 8000 && f.id <= 8004) out.push_back(f);
  return out;
}

struct Description {
  int client;
  std::string name;
  std::string number;
};

std::vector<Description> Descriptions(const TallyFrame& frame) {
  std::vector<Description> out;
  std::uint16_t count = 0;
  std::memcpy(&count, frame.payload.data(), sizeof count);
  // The payload is a two-byte count and 86-byte entries, so two lines take 2 + 172 = 174 bytes. A
  // failed EXPECT does not leave the function, which is why the loop below also checks each entry
  // against the payload's size.
  EXPECT_EQ(frame.payload.size(), 2u + 86u * count);
  for (std::size_t i = 0; i < count && 2 + 86 * (i + 1) <= frame.payload.size(); ++i) {
    TallyDescriptionEntry entry;
    std::memcpy(&entry, frame.payload.data() + 2 + 86 * i, sizeof entry);
    out.push_back({entry.client, FieldToUtf8(entry.name, kTallyTextUnits), FieldToUtf8(entry.number, kTallyTextUnits)});
  }
  return out;
}

// Crossbar's data-port listener over a small store: two phone lines (SIP
// clients 10 and 12 with four-wire clients 11 and 13) and a panel.
class TallyLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved for TearDown, then redirected before the listener starts, so no connection is served
    // from the earlier environment.
    m_savedEnvironment = ProcessSessionEnvironment();
    ProcessSessionEnvironment().configuration = m_world.configuration.get();
    ProcessSessionEnvironment().sessions = &m_world.sessions;
    TallyHandlerFamily().Admit();
    CConfigurationData& config = *m_world.configuration;
    const std::int16_t wireA = m_world.AddClient(kWireA, 50, "Wire A");
    const std::int16_t wireB = m_world.AddClient(kWireB, 50, "Wire B");
    m_lineA = m_world.AddClient(kLineA, 100, "Line A");
    m_lineB = m_world.AddClient(kLineB, 100, "Line B");
    m_panel = m_world.AddClient(kPanel, 10, "Desk");
    // The link stores the four-wire's label id, so the wires had to be added before this point.
    config.SetLabelLink(m_lineA, LabelLink::AssociatedFourwire, wireA);
    config.SetLabelLink(m_lineB, LabelLink::AssociatedFourwire, wireB);
    config.SetDescription(m_lineA, "+44 20 7946 0000 ext 12345");  // over 20 characters
    config.SetDescription(m_lineB, "5551234");
    // Port 0 lets the system choose a free port; the real number is read back once the listener is
    // up.
    m_listener = std::make_unique<CListeningThread>(test::kLoopbackHost, 0, CHandlerFactory::ForDataPort(MakeTallyOrClientHandler));
    ASSERT_TRUE(m_listener->Start());
    ASSERT_TRUE(m_listener->WaitUntilListening(kWaitMs));
    m_port = m_listener->GetListeningPort();
  }
  void TearDown() override {
    // Dropping the displays lets their handlers end. The wait for zero live handlers comes before
    // the environment is restored, since a handler still running could otherwise lose the store it
    // works on.
    m_displays.clear();
    EXPECT_TRUE(test::WaitFor([] { return TallyHandlerFamily().LiveCount() == 0; }));
    m_listener->Stop();
    ProcessSessionEnvironment() = m_savedEnvironment;
    // One test shuts the tally handlers down, so the family is admitted again for whichever test
    // runs next in the process.
    TallyHandlerFamily().Admit();
  }

  CTallyDisplay& Display(std::uint32_t version) {
    TallyDisplayOptions options;
    options.port = m_port;
    options.packedVersion = version;
    options.keepAlives = true;
    // Held by pointer so that the returned reference stays valid when a later display makes the
    // vector grow.
    m_displays.push_back(std::make_unique<CTallyDisplay>(options));
    EXPECT_TRUE(m_displays.back()->Connect());
    return *m_displays.back();
  }
  void Rename(std::int16_t label, const std::string& name) {
    // The edit lock is held while the name changes, because live connections may be using the same
    // store.
    const CConfigurationEditLock lock(*m_world.configuration);
    m_world.configuration->SetSelectorNames(label, kSelectorNameMain, name);
  }

  test::CSessionWorld m_world;
  SessionEnvironment m_savedEnvironment;
  std::unique_ptr<CListeningThread> m_listener;
  std::uint16_t m_port = 0;
  std::int16_t m_lineA = kNoLabel;
  std::int16_t m_lineB = kNoLabel;
  std::int16_t m_panel = kNoLabel;
  std::vector<std::unique_ptr<CTallyDisplay>> m_displays;
};

TEST_F(TallyLink, ADisplayOf400GetsTheStatesEachSecondButNoDescriptionsAndNoKeepAlives) {
  m_world.Connected(kLineA);
  m_world.Connected(kWireA);
  CTallyDisplay& display = Display(Packed(4, 0, 0, 1));
  // Three state frames, one a second, leave time for an unwanted description or keep-alive to turn
  // up before the counts of zero are checked.
  ASSERT_TRUE(display.WaitFor([](const Frames& f) { return Count(f, kStates) >= 3; }, kWaitMs));
  const Frames frames = display.Frames();
  EXPECT_EQ(Count(frames, kDescriptions), 0);
  EXPECT_EQ(Count(frames, kKeepAliveMessageId), 0);
  const auto states = std::find_if(frames.begin(), frames.end(), [](const TallyFrame& f) { return f.id == kStates; });
  EXPECT_EQ(states->parameter, 100);
  // One byte for each of 100 clients, indexed by client number; only the two with a session, 10
  // and 11, are 1.
  std::vector<std::uint8_t> expected(100, 0);
  expected[kLineA] = expected[kWireA] = 1;
  EXPECT_EQ(states->payload, expected);
}

TEST_F(TallyLink, TheStateFrameIsFramedAsTheDisplayReadsIt) {
  test::CRawTcpPeer peer;
  ASSERT_TRUE(peer.Connect(m_port));
  // The handshake is built by hand: message 1 with the application id and the packed version, both
  // as little-endian 32-bit numbers.
  ASSERT_TRUE(peer.Send(test::Frame(1, 0, test::Le32s({kApplicationIdTallyDisplay, Packed(4, 0, 0, 1)}))));
  ASSERT_EQ(peer.Receive(32, kWaitMs).size(), 32u);  // the compatibility answer
  const std::vector<std::uint8_t> frame = peer.Receive(120, kWaitMs);
  ASSERT_EQ(frame.size(), 120u);
  // The length 0x78 is the whole frame: 16 header bytes, 100 states and 4 closing bytes make 120.
  // The bytes 43 1F are 0x1F43, message 8003, and the parameter 100 follows them.
  EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 16),
            (std::vector<std::uint8_t>{0x55, 0xAA, 0x00, 0xFF, 0x78, 0, 0, 0, 0, 0, 0, 0, 0x43, 0x1F, 100, 0}));
  // The closing mark is the opening one with its bytes reversed.
  EXPECT_EQ(std::vector<std::uint8_t>(frame.end() - 4, frame.end()),
            (std::vector<std::uint8_t>{0xFF, 0x00, 0xAA, 0x55}));
}

TEST_F(TallyLink, ALaterDisplayGetsEveryPhoneLineFirstAndEachRenameOfALineOnce) {
  test::CTraceCapture traces;
  CTallyDisplay& first = Display(Packed(4, 1, 0, 1));
  ASSERT_TRUE(first.WaitFor([](const Frames& f) { return !Tally(f).empty(); }, kWaitMs));
  const TallyFrame full = Tally(first.Frames()).front();
  // The full list must be the very first tally message, ahead of any states.
  ASSERT_EQ(full.id, kDescriptions);
  const std::vector<Description> lines = Descriptions(full);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].client, kLineA);
  EXPECT_EQ(lines[0].name, "Line A");
  // The stored text has 26 characters, and the first 20 end right after "ext".
  EXPECT_EQ(lines[0].number, "+44 20 7946 0000 ext");  // cut to 20 characters
  EXPECT_EQ(lines[1].client, kLineB);
  EXPECT_EQ(lines[1].number, "5551234");
  CTallyDisplay& second = Display(Packed(4, 1, 0, 1));
  // The second display gets a full list of its own, although the first has already been served.
  ASSERT_TRUE(second.WaitFor([](const Frames& f) { return Count(f, kDescriptions) == 1; }, kWaitMs));

  // The panel is no phone line, so its rename must send nothing. It is done first: a frame for it
  // would be taken for the second description frame, and the check for client 12 would fail.
  Rename(m_panel, "Desk 2");
  Rename(m_lineB, "Line B2");
  for (CTallyDisplay* display : {&first, &second}) {
    ASSERT_TRUE(display->WaitFor([](const Frames& f) { return Count(f, kDescriptions) == 2; }, kWaitMs));
    const Frames tally = Tally(display->Frames());
    // The search starts after the front element, which is the full list sent on connecting.
    const auto renamed =
        std::find_if(tally.begin() + 1, tally.end(), [](const TallyFrame& f) { return f.id == kDescriptions; });
    const std::vector<Description> one = Descriptions(*renamed);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].client, kLineB);
    EXPECT_EQ(one[0].name, "Line B2");
  }

  // The second display is named by its address; what it sends is only traced.
  const std::string secondName = "[TIF Tally @ 127.0.0.1:";
  ASSERT_TRUE(second.Send(8001, 0));
  // The display's port follows the colon and is not known here, so the name is matched only up to
  // that point.
  ASSERT_TRUE(test::WaitFor([&] { return traces.Count(secondName) == 1; })) << traces.All();
  EXPECT_EQ(traces.Count("Message ID 8001 not recognized (Size of message: 0 bytes)"), 1);
  // More states than were counted after the unknown message show that it did not end the
  // connection.
  const int states = Count(second.Frames(), kStates);
  ASSERT_TRUE(second.WaitFor([&](const Frames& f) { return Count(f, kStates) > states; }, kWaitMs));
  EXPECT_FALSE(second.IsClosed());

  // The server's stop closes both.
  ShutdownDudurovUdivoradozaHandlers();
  EXPECT_TRUE(first.WaitClosed(kWaitMs));
  EXPECT_TRUE(second.WaitClosed(kWaitMs));
  // No wait here: once the shutdown has returned and both displays are closed, no handler may be
  // left.
  EXPECT_EQ(TallyHandlerFamily().LiveCount(), 0);
  EXPECT_EQ(traces.Count("[TIF Tally]: Dudurov Udivoradoza Client logout"), 1) << traces.All();
  EXPECT_EQ(traces.Count(secondName), 2) << traces.All();  // its logout too
  // With the last display gone, the tally side must no longer be registered as an observer of
  // configuration changes.
  EXPECT_FALSE(m_world.configuration->ChangeTracker().IsObserverActive(kObserverTallyClient));
}

TEST_F(TallyLink, OfMoreThan100PhoneLinesTheFirst100AreDescribed) {
  std::int16_t wire = kNoLabel;
  m_world.configuration->GetLabelLink(m_lineA, LabelLink::AssociatedFourwire, wire);
  // Clients 100 to 198 add 99 lines to the two of the fixture, 101 in all. In client order entry 2
  // is client 100, so entry 99 is client 197, and 198 is the one left out.
  for (int client = 100; client < 199; ++client) {
    const std::int16_t line = m_world.AddClient(client, 100, "Line " + std::to_string(client));
    // All the added lines share line A's four-wire.
    m_world.configuration->SetLabelLink(line, LabelLink::AssociatedFourwire, wire);
  }
  CTallyDisplay& display = Display(Packed(4, 1, 0, 1));
  ASSERT_TRUE(display.WaitFor([](const Frames& f) { return Count(f, kDescriptions) == 1; }, kWaitMs));
  const Frames tally = Tally(display.Frames());
  const std::vector<Description> lines = Descriptions(tally.front());
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines[0].client, kLineA);
  EXPECT_EQ(lines[1].client, kLineB);
  EXPECT_EQ(lines[99].client, 197);
}

// The first pass after a line's session is active only arms its meters; a
// side with nothing metered is sent as -100 dBFS.
TEST_F(TallyLink, LevelsFollowTheArmingPassAndASideNotReadIsMinus100) {
  m_world.Connected(kLineA);
  m_world.Connected(kWireA);
  CTallyDisplay& display = Display(Packed(4, 0, 0, 1));
  CClientLevelMeters& meters = ClientLevelMeters();
  // Samples fed before the meters are armed might not be counted, so both sides must be armed
  // first.
  ASSERT_TRUE(test::WaitFor([&] { return meters.IsArmed(kLineA) && meters.IsArmed(kWireA); }));
  EXPECT_EQ(Count(display.Frames(), kLevels), 0);
  // A constant 16384 is half of full scale 32768, and 20 log10(0.5) is about -6.02 dB. Twenty such
  // blocks give the meter a steady signal.
  const std::vector<std::int16_t> block(80, 16384);
  for (int i = 0; i < 20; ++i) meters.UpdateClientLevelMeter(kLineA, static_cast<int>(block.size()), block.data());
  ASSERT_TRUE(display.WaitFor([](const Frames& f) { return Count(f, kLevels) >= 1; }, kWaitMs));
  const Frames frames = display.Frames();
  const TallyFrame& levels =
      *std::find_if(frames.begin(), frames.end(), [](const TallyFrame& f) { return f.id == kLevels; });
  // The client number is at offset 4, the receive side's two floats at 8 and the other side's two
  // at 16, which makes 24 bytes.
  ASSERT_EQ(levels.payload.size(), 24u);
  EXPECT_EQ(levels.payload[0], 1);
  EXPECT_EQ(levels.payload[4], kLineA);
  float receive[2];
  std::memcpy(receive, levels.payload.data() + 8, sizeof receive);
  EXPECT_NEAR(receive[0], -6.0, 0.1);
  EXPECT_NEAR(receive[1], -6.0, 0.1);
  // These are two little-endian floats: 0xC2C80000 is -100.0.
  const std::vector<std::uint8_t> minus100 = {0x00, 0x00, 0xC8, 0xC2, 0x00, 0x00, 0xC8, 0xC2};
  EXPECT_EQ(std::vector<std::uint8_t>(levels.payload.begin() + 16, levels.payload.end()), minus100);
}

}  // namespace
}  // namespace orun
