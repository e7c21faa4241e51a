// The Telex trunking thread against the Trunk Master simulator over real UDP
// on loopback, with a real configuration and real client sessions: the
// connection, a client's talk on a remote label reaching the Trunk Master
// through the client handler's path (under the store's edit lock while the
// task thread takes it too), the busy notification when the link falls
// silent, the release request after the loss delay, and the status.
#include "server/links/CTelexTrunkingThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "common/rudp/RudpExecutive.h"
#include "common/rudp/RudpSocket.h"
#include "platform/Clock.h"
#include "platform/Ipv4Text.h"
#include "platform/registry/CRegistryKey.h"
#include "common/records/RecordFields.h"
#include "server/config/CLabelEditor.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/ServerRegistry.h"
#include "server/links/CTelexAlphas.h"
#include "server/links/TelexLinkSet.h"
#include "server/links/TelexTrunkingParts.h"
#include "server/session/tests/SessionTestSupport.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/WaitFor.h"
#include "tools/trunkmaster/CTrunkMaster.h"

namespace orun {
namespace {

using trunkmaster::CTrunkMaster;

constexpr int kTrunkPanel = 4;

class TelexTrunkingThread : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseRegistryKeys();
    SelectRegistryProfile("");
    TelexAlphas().Reset();
    ASSERT_TRUE(master.Open(0));
    world.environment.telex = &parts.link;
    world.AddClient(kTrunkPanel, 10, "PANEL");
    remote = world.configuration->AllocateLabel(kSystemRts, 0, 0, 5);
    ASSERT_GE(remote, 0);
    tagSystemOptions& options = world.configuration->System().Options();
    options.primaryServerAddress = Ipv4FromText("127.0.0.1");
    options.telexTrunkMasterInterface = Ipv4FromText("127.0.0.1");
    thread.SetLocalPort(0);
    thread.SetLossDelayMs(1000);
  }
  void TearDown() override {
    thread.Stop();
    CloseRegistryKeys();
  }
  void ConfigureMaster() {
    CConfigurationEditLock lock(*world.configuration);
    tagSystemOptions& options = world.configuration->System().Options();
    options.telexTrunkMasterAddress = Ipv4FromText("127.0.0.1");
    options.telexTrunkMasterPort = master.Port();
  }
  // The Trunk Master's side of the start-up, up to the link's alphas.
  void AnswerStartUp() {
    ASSERT_TRUE(master.WaitFor({0x1A, 0x01, 0x06}));
    ASSERT_TRUE(master.Send({0x1F, 0x01, 0x06}));
    ASSERT_TRUE(master.Send({0x19, 0x00, 0x00}));
    ASSERT_TRUE(master.WaitFor({0x10, 0xFF}));
  }
  // The panel's queued messages with this id, gathered until one satisfies `accept`.
  template <typename Accept>
  bool PanelGets(std::uint16_t id, Accept accept) {
    return test::WaitFor(
        [&] {
          for (const test::QueuedMessage& m : test::DrainQueue(world.Session(kTrunkPanel).Queue()))
            if (m.id == id && accept(m.payload)) return true;
          return false;
        },
        test::kDefaultWaitMs);
  }

  test::CSessionWorld world;
  TelexTrunkingParts parts{world.tables->RemoteSystems(), world.tables->RemoteSystemsChanged(), ProcessClock()};
  CTelexTrunkingThread thread{parts, world.environment, TelexAlphas(), ProcessClock()};
  CTrunkMaster master;
  std::int16_t remote = -1;
};

TEST_F(TelexTrunkingThread, TalkReachesTheTrunkMasterALossMakesItBusyThenReleasedAndTheStatusFollows) {
  EXPECT_EQ(TelexTrunkingFigures(parts).state, TrunkingState::NotConfigured) << "no main Trunk Master address";
  ConfigureMaster();
  ASSERT_TRUE(thread.Start());
  AnswerStartUp();
  ASSERT_TRUE(test::WaitFor([&] { return thread.State() == 2; }, test::kDefaultWaitMs));
  EXPECT_EQ(TelexTrunkingFigures(parts).state, TrunkingState::OnLine);

  world.Connected(kTrunkPanel);
  {
    CConfigurationEditLock lock(*world.configuration);  // as the client handler holds it
    ASSERT_TRUE(world.Session(kTrunkPanel).SetTalkListen(kTalkOn, remote));
  }
  const auto allocation = master.WaitFor({0x02});
  ASSERT_TRUE(allocation);
  // No trunk yet, talk, client 5 (index 4) to matrix 1 type 0 function 6 (index 5).
  EXPECT_EQ(*allocation, (trunkmaster::Bytes{0x02, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x06}));

  master.SetAnswering(false);
  ASSERT_TRUE(test::WaitFor([&] { return thread.State() == 1; }, test::kDefaultWaitMs));
  EXPECT_EQ(TelexTrunkingFigures(parts).state, TrunkingState::OffLine);
  EXPECT_TRUE(PanelGets(1019, [&](const std::vector<std::uint8_t>& p) {
    return p.size() == 12 && p[0] == (remote & 0xFF) && p[4] == 2 && p[8] == 1;
  })) << "busy on for the pending request";
  EXPECT_TRUE(PanelGets(1009, [&](const std::vector<std::uint8_t>& p) {
    return p.size() == 6 && p[0] == kTrunkPanel && p[2] == (remote & 0xFF) && p[4] == 3;
  })) << "release request with reason 3 after the loss delay";

  thread.Stop();
  EXPECT_EQ(thread.State(), 0);
  EXPECT_EQ(GetActiveTelexConnectionHandler(), nullptr) << "the links end with the thread";
}

// The link's UDP port held by another program at start: no "ready" line, and
// the thread tries again until it can have the port, then comes on line.
TEST_F(TelexTrunkingThread, APortTakenAtStartIsTriedAgainUntilFree) {
  // Another program's socket on every address: the link's task is the only
  // user of the reliable-UDP socket table, so the port is held outside it.
  auto holder = std::make_optional<test::CUdpTestPeer>(0u);
  thread.SetLocalPort(holder->Port());
  ConfigureMaster();
  test::CTraceCapture trace;
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("Unable to open UDP port") > 0; }, test::kDefaultWaitMs));
  EXPECT_EQ(trace.Count("Server ready for Telex Trunk Master connection"), 0);
  EXPECT_EQ(thread.State(), 0);
  holder.reset();
  AnswerStartUp();  // within the retry pace once the port is free
  ASSERT_TRUE(test::WaitFor([&] { return thread.State() == 2; }, test::kDefaultWaitMs));
  EXPECT_EQ(trace.Count("Server ready for Telex Trunk Master connection"), 1);
}

// The status counts to 1,000 trunks inside and shows at most 255.
TEST_F(TelexTrunkingThread, StatusShowsAtMost255TrunksDefined) {
  for (int port = 10; port < 310; ++port) world.AddClient(port, 53, "T" + std::to_string(port));
  ConfigureMaster();
  master.Close();  // configured but silent: off-line throughout
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(test::WaitFor([&] { return thread.State() == 1; }, test::kDefaultWaitMs));
  ITelexTrunking& trunking = parts.trunking;  // as the link calls it
  for (int port = 10; port < 310; ++port) trunking.DefineTrunk(port, port + 1);
  const TrunkingFigures figures = TelexTrunkingFigures(parts);
  EXPECT_EQ(figures.state, TrunkingState::OffLine);
  EXPECT_EQ(figures.defined, 255);
  EXPECT_EQ(parts.trunking.Trunks().TrunksDefined(), 300);
}

// A client's listens on a remote label, released as at logout (the inline
// release path), while the Trunk Master's busy and kill-busy answers for the
// same request arrive on the task thread: the request list stays whole and
// ends empty.
TEST_F(TelexTrunkingThread, ReleasesAtLogoutRaceTheTrunkMastersAnswers) {
  ConfigureMaster();
  ASSERT_TRUE(thread.Start());
  AnswerStartUp();
  ASSERT_TRUE(test::WaitFor([&] { return thread.State() == 2; }, test::kDefaultWaitMs));
  CClientSession& panel = world.Connected(kTrunkPanel);

  std::thread answers([&] {
    for (int i = 0; i < 100; ++i) {
      (void)master.Send({0x07, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x06});
      (void)master.Send({0x18, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x06});
    }
  });
  for (int i = 0; i < 100; ++i) {
    CConfigurationEditLock lock(*world.configuration);  // as the client handler holds it
    ASSERT_TRUE(panel.SetTalkListen(kListenOn, remote));
    panel.DeactivateSelectors(kSelectListens);
  }
  answers.join();
  ASSERT_TRUE(master.WaitFor({0x02, 0x00, 0x00, 0x06}, 0, test::kDefaultWaitMs))
      << "listen requests reached the Trunk Master";
  TrunkRequestItem item;
  EXPECT_FALSE(parts.link.FindTrunkRequest(kTrunkPanel, remote, item)) << "every release removed its request";
}

// On-line with nothing to sample the thread sleeps; what it must act on
// wakes it: an administrator's rename of a local label reaches the Trunk
// Master as that function's alphas, and remote alphas become a label when
// the import's second is over.
TEST_F(TelexTrunkingThread, OnLineAndIdleItWakesForALabelChangeAndTheImport) {
  ConfigureMaster();
  ASSERT_TRUE(thread.Start());
  AnswerStartUp();
  ASSERT_TRUE(test::WaitFor([&] { return thread.State() == 2; }, test::kDefaultWaitMs));
  std::size_t from = master.Received().size();

  {
    CConfigurationEditLock lock(*world.configuration);
    const std::int16_t label = world.configuration->GetLabelId(kSystemLocal, 0, kKindClient, kTrunkPanel);
    tagLabelInfo record = *world.configuration->GetLabelRecord(label);
    SetWideField(record.externalNameLong, "DESK");
    ASSERT_TRUE(CLabelEditor(*world.configuration).SetLabelRecord(label, &record, sizeof record));
  }
  const auto alphas = master.WaitFor({0x18, 0x00, 0x01, 0x00, 0x04}, from, test::kDefaultWaitMs);
  ASSERT_TRUE(alphas) << "client 4's alphas";
  ASSERT_EQ(alphas->size(), 1u + 2u + 38u);
  std::string unicode;  // the record's 8 UTF-16 characters, big-endian
  for (std::size_t i = 25; i < 41; i += 2) unicode += static_cast<char>((*alphas)[i + 1]);
  EXPECT_EQ(unicode, "DESK    ");

  from = master.Received().size();
  ASSERT_TRUE(master.Send({0x14, 0x01, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x06, 0x12, 0x34}));  // 6 functions of type 0
  ASSERT_TRUE(master.WaitFor({0x11, 0x01, 0x00}, from, test::kDefaultWaitMs));
  trunkmaster::Bytes record{0x1D, 0x02, 0x00, 0x01, 0x00, 0x05, 0x00, 'M', 'X', '1', '5'};  // matrix 1, function 5
  record.insert(record.end(), 6 + 8, ' ');
  for (const char c : std::string("MATRIX15")) record.insert(record.end(), {0, static_cast<std::uint8_t>(c)});
  ASSERT_TRUE(master.Send(record));
  EXPECT_TRUE(test::WaitFor(
      [&] {
        CConfigurationReadLock lock(*world.configuration);
        return world.configuration->GetLabelId(kSystemRts, 1, 0, 5) >= 0;
      },
      test::kDefaultWaitMs));
}

}  // namespace
}  // namespace orun
