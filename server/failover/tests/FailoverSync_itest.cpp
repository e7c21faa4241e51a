// The configuration copy over a real failover link on 127.0.0.1: a real
// failover thread of either role with the copy installed, against a
// simulated partner (tests/support/FailoverPeer.h).
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/base/DataFile.h"
#include "common/log/CDebugFilter.h"
#include "common/net/ApplicationIds.h"
#include "common/records/RecordFields.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/registry/CRegistryKey.h"
#include "common/records/CMembershipSets.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CListenSetEditor.h"
#include "server/config/CSystemRecordEditor.h"
#include "server/config/ConfigurationLineage.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/ServerRegistry.h"
#include "server/session/LabelDeletion.h"
#include "server/sip/ProcessSipService.h"
#include "server/config/tests/ConfigurationFileTestSupport.h"
#include "server/config/tests/LargeConfiguration.h"
#include "server/failover/CFailoverConfigurationSync.h"
#include "server/failover/CFailoverService.h"
#include "server/failover/CSecondaryFailoverThread.h"
#include "server/link/CHandlerFamily.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"
#include "tests/support/FailoverPeer.h"
#include "tests/support/FreePort.h"
#include "tests/support/Loopback.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::CFailoverPeer;
using test::PackedVersion;
using test::ReceivedFrame;

using test::kActive;
using test::kLoopbackHost;
using test::kStandby;
using test::kUnconfigured;
// Parameters that stand for no single client. A full transfer sends 2004 with both of them ahead
// of the per-client rows, while 2006 takes kAll but is refused with kSip.
constexpr std::uint16_t kAll = 0xFFFF, kSip = 0xFFFE;

// Copies the record's memory as it stands, padding included, so Record has to be trivially
// copyable and the payload has the byte order of the machine.
template <typename Record>
std::vector<std::uint8_t> Bytes(const Record& record) {
  std::vector<std::uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

// Builds the name field of the file messages: 21 UTF-16 units make 42 bytes, and what the name
// does not fill stays zero, so two fields of the same name compare equal byte by byte.
std::vector<std::uint8_t> FileName(const char* name) {
  std::vector<std::uint8_t> bytes(42, 0);
  char16_t field[21] = {};
  Utf8ToField(name, field, 21);
  std::memcpy(bytes.data(), field, sizeof field);
  return bytes;
}

// Reads bytes 44 to 47 without looking at the length, so the caller has to have checked that the
// payload holds the whole 48-byte head.
std::uint32_t FileSize(const ReceivedFrame& frame) {
  std::uint32_t size = 0;
  std::memcpy(&size, frame.payload.data() + 44, sizeof size);
  return size;
}

using Step = std::pair<std::uint16_t, std::uint16_t>;  // id, parameter

// The code under test runs on the service's failover thread, while the test thread plays the
// partner through a CFailoverPeer. LinkedSecondary makes the service a primary,
// LinkedStandingBySecondary makes it a secondary. A test therefore learns that a message was
// handled from an answer on the link, and takes a configuration lock when it looks into the store
// beside the running link.
class FailoverSync : public ::testing::Test {
 protected:
  // The session environment and the sync are reached through process-wide pointers to members of
  // this fixture, so they are set here, before a test starts a link.
  void SetUp() override {
    CloseRegistryKeys();
    SelectRegistryProfile("");
    ProcessSessionEnvironment().configuration = &config;
    SetFailoverSync(&sync);
    DebugFilter().SetFilePath(CrossbarDataFolder(), "DebugFilter.bin");
  }
  // The order matters: the peers go first, then the failover thread is stopped, and the shared
  // pointers are cleared last. Cleared earlier, they would be null under a thread that is still
  // running.
  void TearDown() override {
    m_peers.clear();
    service.StopFailover();
    SetFailoverSync(nullptr);
    ProcessSessionEnvironment().configuration = nullptr;
    CloseRegistryKeys();
  }

  // Three clients (two panels, a Portlink), a party line and a fixed group,
  // with gains and forced and blocked listens.
  void BuildSmallConfiguration() {
    const CConfigurationEditLock store(config);
    test::AddLocalClient(config, 0, 10000, 10, "alpha");
    test::AddLocalClient(config, 1, 10001, 10, "bravo");
    test::AddLocalClient(config, 2, 10002, 50, "charlie");
    ASSERT_GE(config.CreateLabelWithId(kSystemLocal, 0, kKindPartyLine, 0, 10003), 0);
    ASSERT_GE(config.CreateLabelWithId(kSystemLocal, 0, kKindFixedGroup, 0, 10004), 0);
    // The bit number is the client index, so client 1 becomes the member of group 0.
    config.Memberships().FixedGroup(0)->SetBit(1);
    SetWideField(config.Credentials().Get(0)->loginPassword, "secret");
    ASSERT_TRUE(config.SetSelectorVolumeGain(0, 10003, 4));
    ASSERT_TRUE(CListenSetEditor(config).SetForcedListen(0, 1, true));
    ASSERT_TRUE(CListenSetEditor(config).SetBlockedListen(1, 2, true));
  }

  // A secondary peer the primary under test has linked to and polls.
  CFailoverPeer& LinkedSecondary() {
    CFailoverPeer& peer = NewPeer();
    // The primary is the side that connects, so the peer has to listen before StartFailover, and
    // the port it got goes into the options.
    const std::uint16_t port = peer.Raw().Listen();
    FailoverStart start;
    start.primary = true;
    start.serverAddress = kLoopbackHost;
    // The option holds the address in network byte order, while serverAddress just above takes it
    // in host order.
    start.options.secondaryServerAddress = htonl(kLoopbackHost);
    start.options.failoverDataPort = port;
    EXPECT_TRUE(service.StartFailover(start));
    EXPECT_TRUE(peer.Raw().AcceptOne(test::kDefaultWaitMs));
    // The connecting side opens with message 0 and the accepting side answers with 1. The primary
    // starts its 7001 polls after that, and the tests wait for the first one before they answer
    // with a state.
    EXPECT_TRUE(peer.WaitFor(0, test::kDefaultWaitMs).has_value());
    EXPECT_TRUE(peer.SendIdentity(1, kApplicationIdCrossbar, PackedVersion(4, 3, 3, 1)));
    return peer;
  }

  // The frames up to and including the first with id `last`, each 7001
  // answered with `state`; nullopt when it does not come.
  std::vector<ReceivedFrame> Collect(CFailoverPeer& peer, std::uint16_t last, std::uint8_t state) {
    std::vector<ReceivedFrame> frames;
    for (;;) {
      // The wait applies to each frame and not to the whole collection, so a long transfer may
      // take far longer than kDefaultWaitMs as long as frames keep coming.
      std::optional<ReceivedFrame> frame = peer.Next(test::kDefaultWaitMs);
      if (!frame) {
        ADD_FAILURE() << "message " << last << " did not come";
        // The frames gathered so far are returned with the failure already recorded, so the last
        // of them need not have the id asked for.
        return frames;
      }
      if (frame->id == 7001) {
        // The polls are answered inside the loop, so that the status exchange goes on while a
        // transfer is under way. The state given here matters as well: kUnconfigured asks for
        // everything, kStandby for changes.
        EXPECT_TRUE(peer.SendStatus(7002, state, 0));
        continue;
      }
      if (frame->id <= 2 || frame->id == 7010) continue;  // the lineage goes with the statuses
      frames.push_back(std::move(*frame));
      // The frame has been moved into the vector, so its id is read from there.
      if (frames.back().id == last) return frames;
    }
  }

  static std::vector<Step> Steps(const std::vector<ReceivedFrame>& frames) {
    std::vector<Step> steps;
    for (const ReceivedFrame& frame : frames) steps.emplace_back(frame.id, frame.parameter);
    return steps;
  }

  // A primary peer linked to the secondary under test, which stands by.
  CFailoverPeer& LinkedStandingBySecondary() {
    CRegistryKey key;
    EXPECT_TRUE(key.Create(RegistryRoot::Machine, "Software\\Pelliton\\Crossbar\\Default"));
    // This gives the secondary a free port to listen on, so it is written before StartFailover.
    EXPECT_TRUE(key.SetValue("IpPortForFailover", RegistryValue::Dword(test::FreeTcpPort())));
    FailoverStart start;
    start.primary = false;
    start.serverAddress = kLoopbackHost;
    start.options.primaryServerAddress = htonl(kLoopbackHost);
    EXPECT_TRUE(service.StartFailover(start));
    // The cast holds because the service was started with primary set to false, which makes its
    // thread the secondary's.
    auto* secondary = static_cast<CSecondaryFailoverThread*>(service.Thread());
    // The port stays 0 until the thread listens, and the peer could not connect before that.
    EXPECT_TRUE(test::WaitFor([secondary] { return secondary->ListeningPort() != 0; }));
    CFailoverPeer& peer = NewPeer();
    EXPECT_TRUE(peer.Raw().Connect(secondary->ListeningPort()));
    // Here the peer is the connecting side: it sends 0, waits for 1, reports compatibility and
    // then polls as the active server. The answer 7002 alone is not enough for the tests, so the
    // local state is awaited too.
    EXPECT_TRUE(peer.SendIdentity(0, kApplicationIdCrossbar, PackedVersion(4, 3, 3, 1)));
    EXPECT_TRUE(peer.WaitFor(1, test::kDefaultWaitMs).has_value());
    EXPECT_TRUE(peer.SendCompatibility(PackedVersion(4, 3, 3, 1), true, false));
    EXPECT_TRUE(peer.SendStatus(7001, kActive, 0));
    EXPECT_TRUE(peer.WaitFor(7002, test::kDefaultWaitMs).has_value());
    EXPECT_TRUE(test::WaitFor([&] { return service.LocalState() == FailoverState::Standby; }));
    return peer;
  }

  // Sends one message and waits until the link has handled it (a status
  // exchange behind it).
  void Push(CFailoverPeer& peer, std::uint16_t id, std::uint16_t parameter, const std::vector<std::uint8_t>& payload) {
    // The messages of a link are handled in order, so an answer to the status means that the
    // message before it is done. Each call takes up the one 7002 it caused, which keeps a later
    // call from being satisfied by an old answer. A failed ASSERT leaves this function but not the
    // calling test.
    ASSERT_TRUE(peer.Send(id, parameter, payload));
    ASSERT_TRUE(peer.SendStatus(7001, kActive, 0));
    ASSERT_TRUE(peer.WaitFor(7002, test::kDefaultWaitMs).has_value());
  }

  // Every record of the store the link writes, as bytes.
  std::string StoreImage() {
    // The lock is held for the whole walk, so the image shows one state of the store and not a
    // mixture of two.
    const CConfigurationReadLock store(config);
    std::string image;
    auto add = [&](const void* data, std::size_t size) {
      // A record that does not exist adds nothing, so its appearing or vanishing changes the
      // length of the image.
      if (data != nullptr) image.append(static_cast<const char*>(data), size);
    };
    add(config.Records(), static_cast<std::size_t>(config.RecordCount()) * sizeof(tagLabelInfo));
    add(config.Credentials().Records(), kMaxClients * sizeof(tagClientCredentials));
    add(config.Credentials().Get(-1), sizeof(tagClientCredentials));
    add(&config.System().Options(), sizeof(tagSystemOptions));
    add(&config.System().UserInterface(), sizeof(tagUserInterfaceSettings));
    add(config.SystemListRecords(), static_cast<std::size_t>(config.SystemListCount()) * sizeof(tagSystemListItem));
    add(config.LastConnectTimes(), kMaxClients * sizeof(std::int64_t));
    // Starts at -2 to take in the records that belong to no single client; read as signed 16-bit
    // numbers, kAll is -1 and kSip is -2.
    for (int index = -2; index < kMaxClients; ++index) {
      for (const RecordView view : {config.GetSelectorAssignmentsRecord(index), config.GetAudioSettingsRecord(index),
                                    config.GetClientOptionsRecord(index)})
        add(view.data, view.size);
      if (index >= 0) add(config.GetSelectorVolumeGainsRecord(index), sizeof(tagSelectorVolumeGains));
    }
    // 125 bytes are 1000 member bits, one for each client index from 0 to 999.
    for (int group = 0; group < kMaxFixedGroups; ++group) add(config.GetFixedGroupMembers(group).data, 125);
    for (const std::vector<std::uint8_t>& list :
         {CListenSetEditor(config).GetForcedListenList(), CListenSetEditor(config).GetBlockedListenList()})
      add(list.data(), list.size());
    return image;
  }

  // The peers are held by pointer, so a reference returned here stays valid when a later call
  // makes the vector grow.
  CFailoverPeer& NewPeer() {
    m_peers.push_back(std::make_unique<CFailoverPeer>());
    return *m_peers.back();
  }

  // The order of the members counts: the folder is made before config works out its sound folder
  // and removed after the members below are gone, and registry has to exist before service, which
  // is built from it.
  test::CTempFolder temp;
  CConfigurationData config{SoundFolderIn(CrossbarDataFolder())};
  CFailoverConfigurationSync sync;
  CMemoryRegistry registry;
  CFailoverService service{registry};
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  std::vector<std::unique_ptr<CFailoverPeer>> m_peers;
};

TEST_F(FailoverSync, PrimarySendsAnUnconfiguredSecondaryEverythingInOrderThenEachChange) {
  BuildSmallConfiguration();
  ProcessSessionEnvironment().tables->TalkStates().SetLabel(0, 3);  // a restore row to carry
  CFailoverPeer& secondary = LinkedSecondary();
  ASSERT_TRUE(secondary.WaitFor(7001, test::kDefaultWaitMs).has_value());
  // This answer is what starts the full transfer; a partner that reports kStandby gets changes
  // only.
  ASSERT_TRUE(secondary.SendStatus(7002, kUnconfigured, 0));

  const std::vector<ReceivedFrame> full = Collect(secondary, 6045, kUnconfigured);
  // System records come first, then credentials, labels, groups and listens, the defaults, and
  // last a block for each client. A label list opens with an empty 2010 for kAll. The parameter of
  // 2008 is the number of credentials, 3 here. Client 2 is the Portlink, so its block has no 3002
  // and 3003 rows.
  const std::vector<Step> expected = {
      {2005, 0}, {2018, 0}, {2011, 0}, {2009, kAll}, {2008, 3}, {2010, kAll},
      {2010, 10000}, {2010, 10001}, {2010, 10002}, {2010, 10003}, {2010, 10004},
      {2003, 0}, {2001, kAll}, {2006, kAll}, {7006, 0}, {7007, 0}, {2004, kAll}, {2004, kSip},
      {2001, 0}, {2020, 0}, {2006, 0}, {2004, 0}, {3002, 0}, {3003, 0},
      {2001, 1}, {2020, 1}, {2006, 1}, {2004, 1}, {3002, 1}, {3003, 1},
      {2001, 2}, {2020, 2}, {2006, 2}, {2004, 2},
      {2019, kAll}, {6045, 1}};  // the filter of CAllTracesOn: one word
  const std::vector<Step> got = Steps(full);
  ASSERT_EQ(got, expected) << ::testing::PrintToString(std::vector<Step>(got.begin() + 30, got.end()));
  // Layouts: whole records, the credentials with their passwords, the lists
  // with their counts.
  EXPECT_EQ(full[0].payload.size(), sizeof(tagSystemOptions));
  // The numbers in full[] are positions in expected, so a step added there moves the ones used
  // below: full[11] is the fixed group and full[19] the gains of client 0.
  EXPECT_EQ(full[1].payload.size(), sizeof(tagUserInterfaceSettings));
  EXPECT_EQ(full[4].payload.size(), 3 * sizeof(tagClientCredentials));
  tagClientCredentials alpha;
  std::memcpy(&alpha, full[4].payload.data(), sizeof alpha);
  EXPECT_EQ(WideFieldToUtf8(alpha.loginPassword), "secret");
  EXPECT_TRUE(full[5].payload.empty());
  EXPECT_EQ(full[6].payload.size(), sizeof(tagLabelInfo));
  ASSERT_EQ(full[11].payload.size(), 125u);
  EXPECT_EQ(full[11].payload[0], 0x02);  // member 1
  EXPECT_EQ(full[14].payload, (std::vector<std::uint8_t>{1, 0, 1, 0, 2, 0}));  // blocked 1 -> 2
  EXPECT_EQ(full[15].payload, (std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0}));  // forced 0 -> 1
  EXPECT_EQ(full[16].payload.size(), 250u);
  EXPECT_EQ(full[17].payload.size(), 550u);
  // A count of 1, then label 10003, which is 0x2713 with the low byte first, then the gain as a
  // 16-bit number.
  EXPECT_EQ(full[19].payload, (std::vector<std::uint8_t>{1, 0, 0x13, 0x27, 4, 0}));  // party line, gain 4
  ASSERT_EQ(full[22].payload.size(), 2500u);
  // 2500 bytes are 20000 bits, one per label index; label 3 set for client 0 is bit 3 of byte 0,
  // which is 0x08.
  EXPECT_EQ(full[22].payload[0], 0x08);
  EXPECT_EQ(trace.Count("Sending Configuration"), 0);  // the secondary's line only

  // The secondary is configured now; changes go out as they are made, in
  // the order the partner stores them, whatever order they were made in.
  ASSERT_TRUE(secondary.SendStatus(7002, kStandby, 0));
  {
    // The edits are made in a different order from the one expected on the link: the forced listen
    // is first here but third there, and the system options are last here but first there. The
    // block ends the lock before the test waits for the link.
    const CConfigurationEditLock store(config);
    ASSERT_TRUE(CListenSetEditor(config).SetForcedListen(1, 0, true));
    ASSERT_TRUE(config.SetSelectorVolumeGain(1, 10003, -2));
    ProcessSessionEnvironment().tables->ListenStates().SetLabel(1, 4);
    ProcessSessionEnvironment().tables->ListenStates().SetLabel(2, 4);  // not a panel: its row stays here
    ASSERT_TRUE(config.SetLastConnectTime(2, 1700000000));
    tagSystemOptions options = config.System().Options();
    options.failoverActivationDelay = 9;
    ASSERT_TRUE(CSystemRecordEditor(config).SetSystemOptions(&options, sizeof options));
  }
  // The connect time is the last kind in the sending order, so collecting up to 2019 takes in the
  // other changes as well.
  const std::vector<ReceivedFrame> changes = Collect(secondary, 2019, kStandby);
  EXPECT_EQ(Steps(changes), (std::vector<Step>{{2005, 0}, {2020, 1}, {7007, 0}, {3003, 1}, {2019, 2}}));
  // One 64-bit connect time.
  EXPECT_EQ(changes[4].payload.size(), 8u);
}

TEST_F(FailoverSync, EachKindOfDeletedLabelGoesToThePartnerWithoutARecord) {
  BuildSmallConfiguration();
  CFailoverPeer& secondary = LinkedSecondary();
  ASSERT_TRUE(secondary.WaitFor(7001, test::kDefaultWaitMs).has_value());
  // The full transfer has to be over before anything is deleted, or the label frames of that
  // transfer would be taken for the deletions counted below.
  ASSERT_TRUE(secondary.SendStatus(7002, kUnconfigured, 0));
  (void)Collect(secondary, 6045, kUnconfigured);  // the full transfer; changes follow it
  ASSERT_TRUE(secondary.SendStatus(7002, kStandby, 0));
  // A party line, a fixed group, a Portlink client and a panel client, deleted
  // as consoles and the REST interface delete them.
  const std::vector<int> gone = {10003, 10004, 10002, 10001};
  for (int label : gone)
    ASSERT_TRUE(DeleteLabelAndClient({config, nullptr, SipService(), 0}, label)) << label;
  std::vector<ReceivedFrame> deleted;
  // Collect stops at each 2010, so the last frame of a batch is a deletion, and whatever other
  // changes came before it in that batch are passed over. An empty batch means nothing more
  // arrived and ends the test.
  while (deleted.size() < gone.size()) {
    std::vector<ReceivedFrame> frames = Collect(secondary, 2010, kStandby);
    ASSERT_FALSE(frames.empty());
    deleted.push_back(frames.back());
  }
  std::vector<int> ids;
  for (const ReceivedFrame& frame : deleted) {
    ids.push_back(frame.parameter);
    // An empty payload is what marks the label as deleted; a changed label would carry its whole
    // record.
    EXPECT_TRUE(frame.payload.empty()) << frame.parameter;
  }
  std::sort(ids.begin(), ids.end());  // one push or several, as the link's passes fall
  EXPECT_EQ(ids, (std::vector<int>{10001, 10002, 10003, 10004}));
}

TEST_F(FailoverSync, FileRequestsAreAnsweredFromTheirFolderOnly) {
  const std::string graphics = GraphicsFolderIn(CrossbarDataFolder());
  ASSERT_TRUE(WriteDataFile("logo.png", graphics, 5, "\x89PNG!"));
  // One byte more than 80000, a size that the payload check refuses in a 7005, so the file exists
  // but is answered as if it were empty.
  ASSERT_TRUE(WriteDataFile("huge.png", graphics, 80001, std::string(80001, 'x').data()));
  // This file does exist in the data folder, so the size 0 for "../DebugFilter.bin" comes from the
  // name and not from a missing file.
  ASSERT_TRUE(WriteDataFile("DebugFilter.bin", CrossbarDataFolder(), 4, "\0\0\0\0"));
  CFailoverPeer& secondary = LinkedSecondary();
  ASSERT_TRUE(secondary.WaitFor(7001, test::kDefaultWaitMs).has_value());
  ASSERT_TRUE(secondary.SendStatus(7002, kStandby, 0));

  struct Row {
    std::uint16_t request;
    const char* name;
    std::uint32_t size;
  };
  // A file that is not given out is still answered, with size 0. "logo.png" has 5 bytes through
  // 7004 and none through 7008, because 7008 looks in another folder than the graphics one.
  const Row rows[] = {
      {7004, "logo.png", 5},           {7004, "../DebugFilter.bin", 0}, {7004, "huge.png", 0},
      {7008, "logo.png", 0},           {7008, "missing.wav", 0},        {7004, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(secondary.Send(row.request, 0, FileName(row.name)));
    // An answer has the id of its request plus one: 7005 for 7004 and 7009 for 7008.
    const std::optional<ReceivedFrame> answer = secondary.WaitFor(row.request + 1, test::kDefaultWaitMs);
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->payload.size(), 48u + row.size);
    // The name comes back unchanged even when the file is refused, which lets the asking side
    // match the answer to its request.
    EXPECT_EQ(std::vector<std::uint8_t>(answer->payload.begin(), answer->payload.begin() + 42), FileName(row.name));
    EXPECT_EQ(FileSize(*answer), row.size);
  }
}

TEST_F(FailoverSync, SecondaryStoresWhatItsPrimaryPushes) {
  CFailoverPeer& primary = LinkedStandingBySecondary();
  // A new panel client with its credentials, gains and forced listens.
  tagLabelInfo label{};
  label.labelId = 10005;
  label.systemType = kSystemLocal;
  label.labelCategory = kKindClient;
  label.labelIndex = 5;
  label.labelType = 10;
  // The label goes first, since the messages after it refer to client 5 and label 10005, which do
  // not exist until it is stored.
  Push(primary, 2010, 10005, Bytes(label));
  tagClientCredentials credentials{};
  credentials.index = 5;
  SetWideField(credentials.loginName, "echo");
  SetWideField(credentials.loginPassword, "hidden-word");
  Push(primary, 2009, 5, Bytes(credentials));
  // One gain: label 0x2715, which is 10005, with the value 6.
  Push(primary, 2020, 5, {1, 0, 0x15, 0x27, 6, 0});
  // One pair: client 5 is forced to listen to client 7.
  Push(primary, 7007, 0, {1, 0, 5, 0, 7, 0});
  // 0x20 is bit 5, so client 5 joins group 3. A single byte is accepted here, although a primary
  // sends 125.
  Push(primary, 2003, 3, {0x20});
  tagSystemOptions options{};
  options.failoverAutomaticFailbackType = 1;
  options.failoverAutomaticFailbackMinutes = 1;
  Push(primary, 2005, 0, Bytes(options));
  std::vector<std::uint8_t> row(2500, 0);
  row[1] = 0x01;  // label index 8
  Push(primary, 3003, 5, row);
  // A file and the filter that ends a transfer.
  std::vector<std::uint8_t> file = FileName("ring.wav");
  // The fill also covers the size field, so bytes 44 to 47 are set again below to the number 3;
  // the three bytes from 48 on are the file's content.
  file.resize(48 + 3, 'w');
  file[44] = 3;
  file[45] = file[46] = file[47] = 0;
  Push(primary, 7009, 0, file);
  Push(primary, 6045, 1, test::Le32s({0x00010000u}));

  {
    const CConfigurationReadLock store(config);
    ASSERT_NE(config.GetLabelRecord(10005), nullptr);
    EXPECT_EQ(config.ClientTypeOf(5), 10);
    EXPECT_EQ(WideFieldToUtf8(config.Credentials().Get(5)->loginPassword), "hidden-word");
    std::int16_t gain = 0;
    EXPECT_TRUE(config.GetSelectorVolumeGain(5, 10005, gain));
    EXPECT_EQ(gain, 6);
    EXPECT_TRUE(config.Memberships().Listen(ListenSet::Forced, 5)->TestBit(7));
    EXPECT_TRUE(config.Memberships().FixedGroup(3)->TestBit(5));
  }
  EXPECT_TRUE(ProcessSessionEnvironment().tables->ListenStates().TestLabel(5, 8));
  // Pushed system options reach the settings of the running failover thread too, and not just the
  // store.
  EXPECT_EQ(service.Thread()->State().Settings().failback.minutes, 1);
  // A label the primary deleted comes without a record and goes here too.
  Push(primary, 2010, 10005, {});
  {
    const CConfigurationReadLock store(config);
    EXPECT_EQ(config.GetLabelRecord(10005), nullptr);
    EXPECT_EQ(config.ClientTypeOf(5), 0);
  }
  std::size_t bytes = 0;
  char data[8] = {};
  // The buffer is larger than the three bytes expected, so a file written too long would show in
  // the comparison.
  ASSERT_TRUE(ReadDataFile("ring.wav", SoundFolderIn(CrossbarDataFolder()), data, sizeof data, bytes));
  EXPECT_EQ(std::string(data, bytes), "www");
  EXPECT_EQ(trace.Count("[Failover]: Processing ADMIN_DEBUG_FILTER_UPDATE ... # of filters: 1"), 1);
  EXPECT_EQ(service.LocalState(), FailoverState::Standby);
  EXPECT_EQ(trace.Count("hidden-word"), 0);  // a password never reaches a trace

  // User-interface settings naming a graphics file this side lacks ask for it.
  tagUserInterfaceSettings settings{};
  char16_t name[21] = {};
  Utf8ToField("panel.png", name, 21);
  std::memcpy(&settings.files[2].fileName, name, sizeof name);
  settings.files[2].checksum = 7;
  // Sent without Push, because the frame to wait for is the request that this message causes and
  // not a status answer.
  ASSERT_TRUE(primary.Send(2018, 0, Bytes(settings)));
  const std::optional<ReceivedFrame> request = primary.WaitFor(7004, test::kDefaultWaitMs);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->payload, FileName("panel.png"));
}

TEST_F(FailoverSync, AWholeTransferIsStoredOnlyAtItsEndOnlyWhenNotOlderAndNotAtAllWhenCutShort) {
  CFailoverPeer& primary = LinkedStandingBySecondary();
  // Lies between the two times used below, so that one sender is newer than this configuration and
  // the other older.
  config.SetLastChangeMs(5000);
  // The status that announces a transfer, with the sender's time of last change.
  const auto announce = [&](std::uint64_t changeMs) {
    FailoverStatusPayload status{};
    status.localState = kActive;
    status.configurationChangeMs = changeMs;
    status.configurationClients = 1;
    // The second flag makes the messages after this status part of a whole transfer, which is held
    // back until 6045, instead of single changes stored as they come.
    status.flags = kStatusCarriesConfiguration | kStatusTransferFollows;
    ASSERT_TRUE(primary.Send(7001, 0, Bytes(status)));
    ASSERT_TRUE(primary.WaitFor(7002, test::kDefaultWaitMs).has_value());
  };
  const auto label = [](std::int16_t id, std::int16_t index) {
    tagLabelInfo record{};
    record.labelId = id;
    record.systemType = kSystemLocal;
    record.labelCategory = kKindClient;
    record.labelIndex = index;
    record.labelType = 10;
    return Bytes(record);
  };
  const auto has = [&](std::int16_t id) {
    const CConfigurationReadLock store(config);
    return config.GetLabelRecord(id) != nullptr;
  };
  struct Case {
    const char* what;
    std::uint64_t senderChangeMs;
    bool stored;
  };
  // The first case leaves the time of last change at 9000. The second sender with 1000 is then
  // older and is not stored, which is why 9000 is expected after both.
  const Case cases[] = {{"newer", 9000, true}, {"older", 1000, false}};
  std::int16_t id = 10005;
  for (const Case& c : cases) {
    announce(c.senderChangeMs);
    Push(primary, 2010, static_cast<std::uint16_t>(id), label(id, static_cast<std::int16_t>(id - 10000)));
    EXPECT_FALSE(has(id)) << c.what << ": stored before the end of the transfer";
    // A 6045 without any filter words still ends the transfer.
    Push(primary, 6045, 0, {});
    EXPECT_EQ(has(id), c.stored) << c.what;
    EXPECT_EQ(config.LastChangeMs(), 9000u) << c.what;
    EXPECT_EQ(service.LocalState(), FailoverState::Standby) << c.what;
    ++id;
  }
  // A link lost before the end leaves the configuration as it was.
  announce(20000);
  Push(primary, 2010, static_cast<std::uint16_t>(id), label(id, static_cast<std::int16_t>(id - 10000)));
  primary.Raw().Close();
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("Configuration transfer from the partner cut short") == 1; }));
  EXPECT_FALSE(has(id));
  // The announced 20000 was not taken over either.
  EXPECT_EQ(config.LastChangeMs(), 9000u);
}

// The secondary's side (the primary's is crossbar_failover_recovery_lineage-*):
// the primary's configuration is the pair's, and one holding edits the
// primary never received (not in step with it) is kept in the archive first.
TEST_F(FailoverSync, TheSecondaryTakesThePrimarysWholeConfigurationOfAnyLineageAndKeepsItsOwnEditsInTheArchive) {
  CFailoverPeer& primary = LinkedStandingBySecondary();
  const std::string archive = CrossbarDataFolder() + "/Configuration Archive";
  const auto archived = [&] {
    int n = 0;
    // The folder need not exist until something is archived; that counts as zero files.
    if (std::filesystem::exists(archive))
      for (const auto& entry : std::filesystem::directory_iterator(archive))
        n += entry.path().filename().string().rfind("ReplacedConfiguration_", 0) == 0;
    return n;
  };
  const auto has = [&](std::int16_t id) {
    const CConfigurationReadLock store(config);
    return config.GetLabelRecord(id) != nullptr;
  };
  // The sender's lineage, then its newer whole configuration with one label.
  const auto transfer = [&](std::uint64_t lineage, std::int16_t id) {
    FailoverLineagePayload named{};
    named.lineage = lineage;
    // The lineage goes out ahead of the status, so the secondary knows whose configuration it is
    // when the transfer is announced.
    ASSERT_TRUE(primary.Send(7010, 0, Bytes(named)));
    FailoverStatusPayload status{};
    status.localState = kActive;
    status.configurationChangeMs = 9000;
    status.configurationClients = 1;
    status.flags = kStatusCarriesConfiguration | kStatusTransferFollows;
    ASSERT_TRUE(primary.Send(7001, 0, Bytes(status)));
    ASSERT_TRUE(primary.WaitFor(7002, test::kDefaultWaitMs).has_value());
    tagLabelInfo record{};
    record.labelId = id;
    record.systemType = kSystemLocal;
    record.labelCategory = kKindClient;
    record.labelIndex = static_cast<std::int16_t>(id - 10000);
    record.labelType = 10;
    Push(primary, 2010, static_cast<std::uint16_t>(id), Bytes(record));
  };
  // The end of the transfer; true when the answer says it was not taken.
  const auto endToldKeptOwn = [&] {
    // Push is not used here: the 7010 that may come before the 7002 has to be seen, as it carries
    // the flag that the secondary kept its own. The flag is in byte 8, right behind the 64-bit
    // lineage.
    EXPECT_TRUE(primary.Send(6045, 0, {}));
    EXPECT_TRUE(primary.SendStatus(7001, kActive, 0));
    bool keptOwn = false;
    while (const std::optional<ReceivedFrame> frame = primary.Next(test::kDefaultWaitMs)) {
      if (frame->id == 7010) keptOwn = keptOwn || (frame->payload.at(8) & kLineageKeptOwn) != 0;
      if (frame->id == 7002) return keptOwn;
    }
    ADD_FAILURE() << "no status answer";
    return keptOwn;
  };
  constexpr std::uint64_t kOwn = 0xA1, kOther = 0xB2;
  // Two files written before lineages, the pair's times drifted apart (a
  // link that came back without a whole copy): the time decides.
  const std::uint64_t oldFile = LineageOfUnmarkedFile(5000, true, u"");
  const std::uint64_t partnersOldFile = LineageOfUnmarkedFile(9000, true, u"");
  struct Case {
    const char* what;
    std::uint64_t own, sender;
    bool another;  // not one configuration: the primary's replaces it as the pair's
  };
  const Case cases[] = {{"another configuration", kOwn, kOther, true},
                        {"the same one, edited there", kOwn, kOwn, false},
                        {"over an empty one never edited", 0, kOther, false},
                        {"two files older than lineages, saved at other times", oldFile, partnersOldFile, false},
                        {"a file older than lineages over one born since", kOwn, partnersOldFile, true}};
  std::int16_t id = 10005;
  for (const Case& c : cases) {
    // The case before left the sender's lineage and the time 9000 behind, so both are set anew.
    // With 5000 against 9000 the time never stands in the way of the transfer.
    config.SetLineage(c.own);
    config.SetLastChangeMs(5000);
    const int before = archived();
    transfer(c.sender, id);
    EXPECT_FALSE(endToldKeptOwn()) << c.what;
    EXPECT_TRUE(has(id)) << c.what;
    EXPECT_EQ(config.Lineage(), c.sender) << c.what;
    EXPECT_EQ(config.LastChangeMs(), 9000u) << c.what;
    // Never in step with this partner: every configuration but an empty one held edits it had not received.
    EXPECT_EQ(archived(), before + (c.own != 0 ? 1 : 0)) << c.what << ": its own in the archive";
    EXPECT_EQ(service.LocalState(), FailoverState::Standby) << c.what;
    // A new label for each case, so that has(id) cannot be satisfied by what an earlier transfer
    // stored.
    ++id;
  }
  // Two of the five cases replace a different configuration: kOwn by kOther, and kOwn by the
  // partner's old file. The archive line below comes four times, for each case but the one that
  // starts with lineage 0.
  EXPECT_EQ(trace.Count("The primary server's configuration (lineage"), 2);
  EXPECT_EQ(trace.Count("does not descend from this server's"), 0);
  EXPECT_EQ(trace.Count("held edits the partner had not received: kept in the Configuration Archive as "
                        "ReplacedConfiguration_"),
            4);
  // Single changes of another configuration are not stored either.
  FailoverLineagePayload named{};
  named.lineage = kOther;
  config.SetLineage(kOwn);
  // This time no transfer is announced, so the credentials that follow count as a single change
  // and are measured against the lineage just named.
  ASSERT_TRUE(primary.Send(7010, 0, Bytes(named)));
  tagClientCredentials credentials{};
  credentials.index = 5;
  SetWideField(credentials.loginName, "echo");
  Push(primary, 2009, 5, Bytes(credentials));
  {
    const CConfigurationReadLock store(config);
    const tagClientCredentials* stored = config.Credentials().Get(5);
    EXPECT_TRUE(stored == nullptr || WideFieldToUtf8(stored->loginName) != "echo");
  }
  EXPECT_EQ(trace.Count("Changes from the partner not stored"), 1);

  // The empty configuration both held, edited there: this standing-by copy
  // is that configuration too, so its own later edits keep the partner's lineage.
  config.SetLineage(0);
  // The partner first names the same lineage 0 as this side and then 0xC3, as it would once its
  // empty configuration had been edited.
  for (const std::uint64_t lineage : {std::uint64_t{0}, std::uint64_t{0xC3}}) {
    named.lineage = lineage;
    ASSERT_TRUE(primary.Send(7010, 0, Bytes(named)));
  }
  // The status exchange makes sure that both lineage messages have been handled before the result
  // is read.
  ASSERT_TRUE(primary.SendStatus(7001, kActive, 0));
  ASSERT_TRUE(primary.WaitFor(7002, test::kDefaultWaitMs).has_value());
  EXPECT_EQ(config.Lineage(), 0xC3u);
}

TEST_F(FailoverSync, SecondaryRefusesMalformedRecordsAndKeepsTheLink) {
  BuildSmallConfiguration();
  CFailoverPeer& primary = LinkedStandingBySecondary();
  // Taken once, after the link stands by, and compared after each row, so damage from one refused
  // message cannot be hidden by the next.
  const std::string before = StoreImage();

  tagLabelInfo strange{};  // a label whose id is not its own
  strange.labelId = 10009;
  strange.labelCategory = kKindClient;
  strange.labelIndex = 9;
  strange.labelType = 10;
  tagLabelInfo moved = *config.GetLabelRecord(10001);  // an existing label under another identity
  // The label keeps the id 10001 but claims client index 7 instead of 1.
  moved.labelIndex = 7;
  tagClientCredentials credentials{};
  struct Row {
    const char* what;
    std::uint16_t id, parameter;
    std::vector<std::uint8_t> payload;
  };
  // Client indexes end at 999, so 1000, sent as 0xE8 0x03 in a pair, is the first one out of
  // range. The count rows claim more than they carry, for example three gains with the bytes of
  // one. Others miss their size by little, such as client options of 251 bytes instead of 250.
  const std::vector<Row> rows = {
      {"label id not its own", 2010, 10008, Bytes(strange)},
      {"label changing identity", 2010, 10001, Bytes(moved)},
      {"label by client index", 2010, 1, Bytes(moved)},
      {"label list start with a payload", 2010, kAll, Bytes(moved)},
      {"label record too short", 2010, 10001, {1, 2, 3}},
      {"credentials of client 1000", 2009, 1000, Bytes(credentials)},
      {"credentials list count beyond the payload", 2008, 2, Bytes(credentials)},
      {"selectors of client 1000", 2001, 1000, std::vector<std::uint8_t>(28, 0)},
      {"selector count beyond the payload", 2001, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}},
      {"options of the SIP default for audio", 2006, kSip, std::vector<std::uint8_t>(50, 0)},
      {"options of a wrong size", 2004, 0, std::vector<std::uint8_t>(251, 0)},
      {"fixed group 100", 2003, 100, {1}},
      {"gains of client 1000", 2020, 1000, {0, 0}},
      {"gains count beyond the payload", 2020, 0, {3, 0, 0x13, 0x27, 1, 0}},
      {"system list count beyond the payload", 2011, 2, std::vector<std::uint8_t>(100, 0)},
      {"listen pairs beyond the payload", 7007, 0, {2, 0, 0, 0, 1, 0}},
      {"listen pair of client 1000", 7006, 0, {1, 0, 0xE8, 0x03, 1, 0}},
      {"restore row of the short form", 3002, 0, std::vector<std::uint8_t>(38, 0)},
      {"restore row of client 1000", 3002, 1000, std::vector<std::uint8_t>(2500, 0)},
      {"statistics of client 1000", 2019, 1000, std::vector<std::uint8_t>(8, 0)},
      {"user-interface settings too short", 2018, 0, std::vector<std::uint8_t>(199, 0)},
      {"file answer beyond the payload", 7005, 0, [] {
         std::vector<std::uint8_t> bytes = FileName("x.png");
         bytes.resize(50);
         // Claims 9 bytes of data where 50 - 48 = 2 follow the head.
         bytes[44] = 9;
         return bytes;
       }()},
      {"file answer outside its folder", 7009, 0, [] {
         std::vector<std::uint8_t> bytes = FileName("../Evil.txt");
         bytes.resize(49);
         // The size is right, one byte claimed and one present, so the name is the only ground for
         // refusing it.
         bytes[44] = 1;
         return bytes;
       }()},
      {"filter count beyond the payload", 6045, 3, test::Le32s({1, 2})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Counted before each row, because the trace runs through the whole test; a row may add more
    // than one such line.
    const int refusals = trace.Count("***ERROR***");
    Push(primary, row.id, row.parameter, row.payload);
    EXPECT_GT(trace.Count("***ERROR***"), refusals);
    EXPECT_EQ(StoreImage(), before);
  }
  EXPECT_FALSE(std::filesystem::exists(CrossbarDataFolder() + "/Evil.txt"));
  EXPECT_EQ(service.LocalState(), FailoverState::Standby);

  // Random bytes under the handler's ids: refused or stored, never a crash,
  // and the link answers afterwards.
  const std::uint16_t ids[] = {2001, 2003, 2004, 2005, 2006, 2008, 2009, 2010, 2011, 2018,
                               2019, 2020, 3002, 3003, 7004, 7005, 7006, 7007, 7008, 7009};
  // Values on both sides of the limits: 999 and 1000 for clients, label ids, and the two
  // parameters that stand for no client.
  const std::uint16_t parameters[] = {0, 1, 5, 999, 1000, 10001, 19999, 29999, 0xFFFE, 0xFFFF};
  // A fixed seed sends the same messages on each run, so a failure can be repeated.
  std::mt19937 random(23);
  const int rounds = test::SanitizerRounds(300, 60);
  for (int round = 0; round < rounds; ++round) {
    const std::uint16_t id = ids[random() % std::size(ids)];
    std::vector<std::uint8_t> payload(random() % 700);
    for (std::uint8_t& byte : payload) byte = static_cast<std::uint8_t>(random());
    ASSERT_TRUE(primary.Send(id, parameters[random() % std::size(parameters)], payload));
  }
  // The rounds above do not wait for answers. This one status comes behind them all, so its answer
  // shows that the link got through every message.
  ASSERT_TRUE(primary.SendStatus(7001, kActive, 0));
  EXPECT_TRUE(primary.WaitFor(7002, test::kDefaultWaitMs).has_value());
}

TEST_F(FailoverSync, CapacityConfigurationArrivesWholeAndInOrder) {
  // Some 26,000 records: the plain tree's run proves the pacing; a
  // sanitized build is too slow for the link's time-outs.
  if (test::kUnderSanitizer) GTEST_SKIP() << "runs in the plain tree only";
  {
    // The block gives the lock back before the link starts, since the failover thread has to read
    // the configuration to send it.
    const CConfigurationEditLock store(config);
    test::BuildLargeConfiguration(config, {});
  }
  CFailoverPeer& secondary = LinkedSecondary();
  ASSERT_TRUE(secondary.WaitFor(7001, test::kDefaultWaitMs).has_value());
  ASSERT_TRUE(secondary.SendStatus(7002, kUnconfigured, 0));
  const std::vector<ReceivedFrame> full = Collect(secondary, 6045, kUnconfigured);
  ASSERT_FALSE(full.empty());

  // Counted by id, and each id's block where the order puts it.
  int labels = 0, clients = 0;
  std::uint16_t lastLabel = 0;
  for (const ReceivedFrame& frame : full) {
    // The 2010 with kAll opens the list and is not a label.
    if (frame.id == 2010 && frame.parameter != kAll) {
      ++labels;
      lastLabel = frame.parameter;
    }
    // Leaves out the two defaults, whose parameters kAll and kSip lie above the client indexes.
    if (frame.id == 2004 && frame.parameter < kMaxClients) ++clients;
  }
  EXPECT_EQ(labels, kMaxLabels);
  EXPECT_EQ(clients, kMaxClients);
  EXPECT_NE(lastLabel, 0);
  EXPECT_EQ(full.front().id, 2005);
  EXPECT_EQ(full.back().id, 6045);
  EXPECT_GT(full.size(), 25000u);  // more than the link's queue of 23,100 holds
  // As the transfer is larger than the queue, the sender has to wait for room; either of these
  // lines would mean that it dropped a message instead.
  EXPECT_EQ(trace.Count("not queued"), 0);
  EXPECT_EQ(trace.Count("Not sending"), 0);
}

}  // namespace
}  // namespace orun
