/*
 * Drives one in-memory configuration object through its setters, getters and raw record blocks,
 * and checks defaults, limits, byte layouts, change reports and the cleanup after a deletion.
 * Client records are addressed by index 0 to 999, with -1 and for some tables -2 naming the
 * default records. Most tests share a fixture that builds a fresh object over a temporary folder
 * and adds clients under predictable label ids. Change reports go to a recording sink, which a
 * test attaches before the action and detaches before it ends, because the sink is a local that
 * dies before the fixture's object.
 */
#include "server/config/CConfigurationData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <set>
#include <vector>

#include "platform/File.h"
#include "server/config/FileChecksum.h"
#include "common/records/SelectorBlock.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PackedValue.h"

namespace orun {
namespace {

// Records what the configuration object reports.
class CRecordingSink : public IConfigurationChangeSink {
 public:
  // Marks stay in the order they arrive and are not removed, so Marked answers whether a report
  // has come at any time since the sink was attached.
  std::vector<std::pair<ChangeItem, int>> marks;
  // One entry for each save request, holding the requested delay in milliseconds; tests clear it
  // to isolate a later step.
  std::vector<std::uint32_t> saves;
  void MarkChanged(ChangeItem item, int index) override { marks.emplace_back(item, index); }
  void ScheduleSave(std::uint32_t delayMs) override { saves.push_back(delayMs); }
  // Item and index must both match. Reports about a table as a whole carry index -1, so they are
  // asked for separately from those of one record.
  bool Marked(ChangeItem item, int index) const {
    for (const auto& m : marks) {
      if (m.first == item && m.second == index) return true;
    }
    return false;
  }
};

class ConfigurationDataTest : public testing::Test {
 protected:
  test::CTempFolder m_folder;
  // Declared after m_folder because it is constructed from the folder's path.
  CConfigurationData m_config{m_folder.Path()};

  // The id follows from the number, so client 5 gets label 20005. When the label cannot be created
  // the type is left unset and kNoLabel is returned; tests that depend on the id check for it.
  std::int16_t AddClient(int number, std::uint8_t type) {
    const std::int16_t id = m_config.CreateLabelWithId(kSystemLocal, 0, kKindClient, number, 20000 + number) >= 0
                                ? static_cast<std::int16_t>(20000 + number)
                                : kNoLabel;
    if (id != kNoLabel) m_config.SetClientType(id, type);
    return id;
  }
};

TEST_F(ConfigurationDataTest, FreshObjectHoldsTheDefaults) {
  const tagSystemOptions& o = m_config.System().Options();
  EXPECT_EQ(o.primaryServerDataPort, 1000);
  EXPECT_EQ(o.primaryServerAudioPort, 1000);
  EXPECT_EQ(o.failoverDataPort, 1001);
  EXPECT_EQ(o.audioMixSampleRateHz, 32000);
  EXPECT_EQ(test::Value(o.primaryServerSipPort), 5060);
  EXPECT_EQ(o.sparePort, 1002);
  EXPECT_EQ(o.audioOutputLevelGainStep, 0);
  // Bits 0 and 3 are set in a fresh object.
  EXPECT_EQ(o.flags, 0x09);
  EXPECT_EQ(test::Value(o.geoMappingServerPort), 8090);
  EXPECT_EQ(test::Value(o.configurationArchiveIntervalHours), 24);
  EXPECT_EQ(o.delecOratisPort[5], 6551);
  EXPECT_EQ(test::Value(o.clientConnectSoundId), 12);
  EXPECT_EQ(test::Value(o.clientDisconnectSoundId), 13);
  EXPECT_EQ(m_config.System().PrimaryServerAddressText(), "0.0.0.0");

  // Index -1 is the master record, kept beside the client records; it carries its own index and a
  // login name from the start.
  const auto* master = static_cast<const tagClientCredentials*>(m_config.GetClientCredentialsRecord(-1).data);
  EXPECT_EQ(master->index, -1);
  EXPECT_EQ(WideFieldToUtf8(master->loginName), "admin");
  EXPECT_EQ(WideFieldToUtf8(master->loginPassword), "");
  // Client records carry their index before any client exists, which is why record 17 can be read
  // while the credentials count is still 0.
  const auto* c17 = static_cast<const tagClientCredentials*>(m_config.GetClientCredentialsRecord(17).data);
  EXPECT_EQ(c17->index, 17);
  EXPECT_EQ(m_config.Credentials().Count(), 0);

  const tagAudioSettings& audio = *m_config.AudioSettings().Get(-1);
  EXPECT_EQ(audio.codec, 1);
  EXPECT_EQ(audio.encodeSampleRateHz, 32000);
  EXPECT_EQ(audio.spare10, 360);
  EXPECT_EQ(audio.spare22, 200);
  EXPECT_EQ(audio.echoCancellationTailLength, 100);
  EXPECT_EQ(m_config.AudioSettings().Get(0)->codec, 0) << "client records start all zero";

  const tagPanelClientOptions& panel = *m_config.ClientOptions().Panel(-1);
  EXPECT_EQ(panel.flags2, kShowVoiceActivityIndication | kAutomaticPageSwitchOnCallNotification);
  EXPECT_EQ(panel.flags6, kAlwaysRestoreListensOnReconnect | kAssignTalkSelectorOnCallNotification);
  EXPECT_EQ(panel.connectionTimeoutMs, 3500);
  EXPECT_EQ(panel.restoreListenTimeAfterDisconnect, 600);
  const tagSipClientOptions& sip = *m_config.ClientOptions().Sip(-2);
  // The default options exist in two layouts: -1 reads the panel defaults here and -2 the SIP
  // defaults.
  EXPECT_EQ(sip.internalUserNamePrefix, '*');
  EXPECT_EQ(test::Value(sip.registrationExpirationSeconds), 300);
  EXPECT_EQ(sip.rtpKeepAlivePayloadType, 121);
  EXPECT_TRUE(m_config.IsSipInboundActivationOnCallReceived(-2));
  EXPECT_TRUE(m_config.IsSipOutboundActivationOnTalkSelector(-1));

  const tagSelectorAssignments& selectors = *m_config.SelectorAssignments().Get(-1);
  EXPECT_EQ(selectors.activationLabel, -1);
  EXPECT_EQ(selectors.selectorsPerRow, 10);
  EXPECT_EQ(m_config.GetSelectorAssignmentsRecord(-1).size, 28u);

  const tagUserInterfaceSettings& ui = m_config.System().UserInterface();
  EXPECT_EQ(ui.topBorderBackgroundColor, 0xFF400000u);
  EXPECT_EQ(ui.illuminatedTextBackgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(ui.disabledTextForegroundColor, 0xFFAAAAAAu);
  EXPECT_EQ(m_config.SystemListCount(), 0);
  EXPECT_EQ(m_config.LastConnectTimesUsedBytes(), 0u);
  // A fresh object counts as loaded, so its changes request saves without a preceding read.
  EXPECT_TRUE(m_config.IsLoaded());
}

// Guards the start-up cost: if construction touched every page of the large tables, it would take
// longer than the limit.
TEST(ConfigurationData, CreationIsFastBecauseLargeTablesAreLazilyZeroed) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "timings mean nothing under a sanitizer";
#endif
  test::CTempFolder folder;
  // The quickest of a few runs, so that a busy machine does not decide.
  auto best = std::chrono::steady_clock::duration::max();
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    { CConfigurationData config(folder.Path()); }
    // The inner braces end the object's life before the clock is read, so the measured time covers
    // construction and destruction.
    best = std::min(best, std::chrono::steady_clock::now() - start);
  }
  // The cast drops fractions: 49.9 ms counts as 49 and passes, 50.0 ms fails.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(best).count(), 50);
}

TEST(ConfigurationData, SoundChecksumsAreTheByteSumsOfTheSoundFiles) {
  test::CTempFolder folder;
  // The file has to be there before the configuration is constructed, since no later call asks for
  // the checksums to be computed.
  ASSERT_TRUE(WriteFileAtomic(folder / "ClientConnect.wav", std::string("\x01\x02\xFF", 3)));
  CConfigurationData config(folder.Path());
  // 0x01 + 0x02 + 0xFF is 0x102, or 258. The bytes must be added unsigned; as a signed value the
  // last one would be -1 and the sum 2.
  EXPECT_EQ(test::Value(config.System().Options().clientConnectSoundChecksum), 0x102);
  EXPECT_EQ(test::Value(config.System().Options().clientDisconnectSoundChecksum), 0) << "missing file";
  // The path part is dropped, so the file is found inside the given folder and not in its parent.
  EXPECT_EQ(FileByteSum16(folder.Path(), "../ClientConnect.wav"), 0x102) << "reduced to its own name";
}

TEST_F(ConfigurationDataTest, OutOfRangeIndexesFindNothingAndWriteNothing) {
  // -3 lies just below the default records and 1000 just past the last client. The extremes catch
  // narrowing to 16 bits: INT_MIN would become 0 and INT_MAX -1, both of them valid indexes.
  const int bad[] = {-3, 1000, 1001, 9999, SHRT_MAX, INT_MAX, INT_MIN};
  for (int index : bad) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(m_config.GetClientCredentialsRecord(index));
    EXPECT_FALSE(m_config.GetClientOptionsRecord(index));
    EXPECT_FALSE(m_config.GetAudioSettingsRecord(index));
    EXPECT_FALSE(m_config.GetSelectorAssignmentsRecord(index));
    EXPECT_FALSE(m_config.GetFixedGroupMembers(index));
    EXPECT_EQ(m_config.AudioSettings().Get(index), nullptr);
    EXPECT_EQ(m_config.ClientOptions().Panel(index), nullptr);
    EXPECT_EQ(m_config.ClientOptions().Sip(index), nullptr);
    EXPECT_EQ(m_config.GetSelectorVolumeGainsRecord(index), nullptr);
    EXPECT_EQ(m_config.Memberships().Listen(ListenSet::Forced, index), nullptr);
    EXPECT_FALSE(m_config.SetSelectorCount(index, 1));
    EXPECT_FALSE(m_config.SetRtpAudioPort(index, 4000));
    // A getter without a success flag answers 0, the same value it gives for a client without a
    // port.
    EXPECT_EQ(m_config.GetRtpAudioPort(index), 0);
    EXPECT_FALSE(m_config.SetVoiceActivityDetectionTime(index, 5));
    EXPECT_FALSE(m_config.SetGeoMappingDisable(index, true));
    EXPECT_FALSE(m_config.SetRtspStreamingMethod(index, 1));
    EXPECT_FALSE(m_config.ClientOptions().SetButtonEnable(index, 0, true));
    EXPECT_FALSE(m_config.ClientOptions().CopyClientOptions(index, -1));
    EXPECT_FALSE(m_config.AudioSettings().Copy(index, -1));
    // Copy is tried with the bad index as target and then as source, because each argument needs
    // its own check.
    EXPECT_FALSE(m_config.AudioSettings().Copy(0, index));
    EXPECT_FALSE(m_config.SetLastConnectTime(index, 5));
    EXPECT_FALSE(m_config.TestAndClearAudioSettingsChanged(index));
    // This predicate also accepts label ids, which share its argument with client indexes. Values
    // from 0 to 9999 are therefore moved up by 30000, so 1000 is tested as 31000; the others are
    // passed as they are.
    EXPECT_FALSE(m_config.IsPanelClient(index < 0 || index >= 10000 ? index : index + 30000));
  }
  // Counts, entry numbers and colour/file numbers outside their tables.
  EXPECT_FALSE(m_config.SetSelectorCount(0, -1));
  EXPECT_FALSE(m_config.SetSelectorCount(0, kMaxSelectors + 1));
  // As a count the maximum is valid, while as an entry number it is one too many, as the
  // SetSelectorAssignment check further down shows.
  EXPECT_TRUE(m_config.SetSelectorCount(0, kMaxSelectors));
  EXPECT_FALSE(m_config.ClientOptions().SetButtonEnable(0, 7, true));
  EXPECT_FALSE(m_config.ClientOptions().SetButtonEnable(0, -1, true));
  EXPECT_FALSE(m_config.System().SetUserInterfaceColor(8, 1));
  EXPECT_FALSE(m_config.System().SetUserInterfaceColor(-1, 1));
  EXPECT_FALSE(m_config.System().SetUserInterfaceFile(3, "x.png", 1));
  EXPECT_FALSE(m_config.SetSystemName(3, 0, "x"));
  EXPECT_FALSE(m_config.SetSystemName(0, 32, "x"));
  // The whole table is 1000 times of 8 bytes, 8000 bytes; 8001 is one too many and has to be
  // refused before the null buffer is read.
  EXPECT_FALSE(m_config.SetLastConnectTimes(-1, nullptr, 8001));
  std::int64_t nine[2] = {};
  // A single client's time is 8 bytes, so 9 are refused. The array has 16, which means the refusal
  // comes from the size check and not from a short buffer.
  EXPECT_FALSE(m_config.SetLastConnectTimes(3, nine, 9));
  // An empty block without a buffer (a partner's empty table) empties the table.
  ASSERT_TRUE(m_config.SetLastConnectTime(2, 1700000000));
  // Index -1 addresses the whole table and clears the time just stored for client 2; the next call
  // shows that an already empty single entry accepts the same form.
  EXPECT_TRUE(m_config.SetLastConnectTimes(-1, nullptr, 0));
  EXPECT_TRUE(m_config.SetLastConnectTimes(2, nullptr, 0));
  EXPECT_EQ(m_config.LastConnectTimesUsedBytes(), 0u);
  tagSelectorAssignment entry{};
  EXPECT_FALSE(SetSelectorAssignment(*m_config.SelectorAssignments().Get(0), kMaxSelectors, entry));
  EXPECT_EQ(GetSelectorLabelId(*m_config.SelectorAssignments().Get(0), -1), -1);
}

// Entries may be written ahead of the count. They stay stored but unreadable until
// SetSelectorCount covers them, so a reader sees no half-filled entries.
TEST_F(ConfigurationDataTest, SelectorEntriesAreReadOnlyBelowTheCount) {
  tagSelectorAssignments& block = *m_config.SelectorAssignments().Get(4);
  tagSelectorAssignment entry{};
  entry.labelId = 12345;
  entry.type = kSelectorTalk;
  entry.flags = kEntryIfbDestination;
  ASSERT_TRUE(SetSelectorAssignment(block, 1, entry));
  EXPECT_EQ(GetSelectorLabelId(block, 1), -1) << "count is still 0";
  ASSERT_TRUE(m_config.SetSelectorCount(4, 2));
  // The entry written while the count was 0 appears unchanged once the count is 2: raising the
  // count does not wipe it.
  EXPECT_EQ(GetSelectorLabelId(block, 1), 12345);
  SelectorEntryInfo info;
  ASSERT_TRUE(GetSelectorAssignment(block, 1, info));
  EXPECT_TRUE(info.ifbDestination);
  EXPECT_FALSE(GetSelectorAssignment(block, 2, info));
  // An empty block is 28 bytes and each entry adds 10, so two selectors give 28 + 2 * 10 = 48. The
  // record's size follows the count and not the table's capacity.
  EXPECT_EQ(m_config.GetSelectorAssignmentsRecord(4).size, 48u);
  EXPECT_TRUE(m_config.TestAndClearSelectorAssignmentsChanged(4));
  // The first call returned the flag and cleared it, so a change is handed to one caller once.
  EXPECT_FALSE(m_config.TestAndClearSelectorAssignmentsChanged(4));
  // A separate variable is needed because the call writes to its argument: for entry -1 it sets
  // labelId to -1 there.
  tagSelectorAssignment given = entry;
  ASSERT_TRUE(SetSelectorAssignment(block, -1, given));
  EXPECT_EQ(given.labelId, -1);
  EXPECT_EQ(GetSelectorLabelId(block, 1), 12345) << "entry -1 leaves the block alone";
}

// One options record is read through different layouts depending on the type of the client's
// label: 250 bytes for panel and RTSP clients, 550 for SIP. The shared setters must pick the
// matching fields, which the test checks at byte level.
TEST_F(ConfigurationDataTest, ClientOptionsFollowTheLayoutOfTheClientType) {
  AddClient(5, 10);   // panel
  AddClient(6, 101);  // SIP
  AddClient(7, 150);  // RTSP
  EXPECT_EQ(m_config.GetClientOptionsRecord(5).size, 250u);
  EXPECT_EQ(m_config.GetClientOptionsRecord(6).size, 550u);
  EXPECT_EQ(m_config.GetClientOptionsRecord(7).size, 250u);
  EXPECT_EQ(m_config.GetClientOptionsRecord(8).size, 250u) << "no label: panel layout";
  EXPECT_EQ(m_config.GetClientOptionsRecord(-1).size, 250u);
  EXPECT_EQ(m_config.GetClientOptionsRecord(-2).size, 550u);

  ASSERT_TRUE(m_config.SetVoiceActivityDetectionTime(5, 300));
  const auto* panel = static_cast<const std::uint8_t*>(m_config.GetClientOptionsRecord(5).data);
  // The time is stored low byte first: 300 is 44 at offset 22 and 1 at offset 23, and 44 + 1 * 256
  // = 300.
  EXPECT_EQ(panel[22] | panel[23] << 8, 300);
  // A second, one-byte field holds the same time for panels. 300 does not fit, so it stops at 255
  // instead of wrapping to 44.
  EXPECT_EQ(panel[1], 255);
  ASSERT_TRUE(m_config.SetVoiceActivityDetectionTime(6, 300));
  const auto* sip = static_cast<const std::uint8_t*>(m_config.GetClientOptionsRecord(6).data);
  EXPECT_EQ(sip[43] | sip[44] << 8, 300);
  // Offsets 1 and 22 are where a panel keeps this time. Zero in both shows that the setter did not
  // write the panel layout into a SIP record.
  EXPECT_EQ(sip[1], 0);
  EXPECT_EQ(sip[22], 0);
  // Setting the default through -1 updates the SIP default at -2 as well, so the two layouts do
  // not drift apart.
  ASSERT_TRUE(m_config.SetVoiceActivityDetectionTime(-1, 80));
  EXPECT_EQ(test::Value(m_config.ClientOptions().Sip(-2)->voiceActivityDetectionTimeMs), 80);
  EXPECT_EQ(m_config.ClientOptions().Panel(-1)->voiceActivityTimeShort, 80);
  std::uint16_t ms = 0;
  // Starts as true so that the false expected below has to come from the call. Client 5 has 300
  // while the default is now 80.
  bool equalsDefault = true;
  ASSERT_TRUE(m_config.GetVoiceActivityDetectionTime(5, ms, equalsDefault));
  EXPECT_EQ(ms, 300);
  EXPECT_FALSE(equalsDefault);

  EXPECT_FALSE(m_config.SetAutoAnswerDelayTime(5, 900)) << "not a SIP client";
  EXPECT_EQ(m_config.GetAutoAnswerDelayTime(5), 0);
  EXPECT_TRUE(m_config.SetAutoAnswerDelayTime(6, 900));
  EXPECT_EQ(m_config.GetAutoAnswerDelayTime(6), 900);

  ASSERT_TRUE(m_config.SetRtspStreamingMethod(7, kRtspAndRtpOverHttp));
  // Clients 7 and 5 go through the same setter, but the value lands in the rtsp member of one and
  // in the panel member of the other.
  ASSERT_TRUE(m_config.SetRtspStreamingMethod(5, kRtspWithRtpOverUdp));
  EXPECT_EQ(m_config.ClientOptions().Get(7)->rtsp.streamingMethod, kRtspAndRtpOverHttp);
  EXPECT_EQ(m_config.ClientOptions().Get(5)->panel.rtspStreamingMethod, kRtspWithRtpOverUdp);

  ASSERT_TRUE(m_config.SetGeoMappingDisable(5, true));
  // The setting is kept in flags2 as a copy too; code that changes the option directly has to keep
  // both places in step.
  EXPECT_TRUE(TestFlag(m_config.ClientOptions().Panel(5)->flags2, kGeoMappingDisableCopy));
  ASSERT_TRUE(m_config.ClientOptions().SetButtonEnable(5, kPartyLineAssignmentButton, true));
  EXPECT_TRUE(TestFlag(m_config.ClientOptions().Panel(5)->flags2, kPartyLineAssignmentButtonCopy));
  bool on = false;
  ASSERT_TRUE(m_config.ClientOptions().GetButtonEnable(5, kPartyLineAssignmentButton, on));
  EXPECT_TRUE(on);

  ASSERT_TRUE(m_config.InitClientOptions(6));
  // Comparing the full 550 bytes shows that initialising restores the entire SIP default and not
  // just the fields this test changed.
  EXPECT_EQ(std::memcmp(m_config.ClientOptions().Get(6), &m_config.ClientOptions().SipDefault(), 550), 0);
  ASSERT_TRUE(m_config.InitClientOptions(7));
  EXPECT_EQ(m_config.ClientOptions().Get(7)->rtsp.streamingMethod, 0);
}

// Reading a port may assign one: the first call for a client without a port takes the next free
// number, stores it in the audio settings and reports the change. Ports go up by 2, so clients 1
// and 2 get 40000 and 40002.
TEST_F(ConfigurationDataTest, RtpPortsAreHandedOutFromTheBaseInSteps) {
  CRecordingSink sink;
  m_config.SetChangeSink(&sink);
  EXPECT_EQ(m_config.GetRtpAudioPort(1), 0) << "no base, no automatic port";
  m_config.System().Options().rtpAudioPortBase = 40000;
  EXPECT_EQ(m_config.GetRtpAudioPort(1), 40000);
  EXPECT_EQ(m_config.GetRtpAudioPort(2), 40002);
  EXPECT_EQ(m_config.GetRtpAudioPort(1), 40000) << "a client keeps its port";
  // The assignment is reported twice, once for the client's own record and once for the table with
  // index -1.
  EXPECT_TRUE(sink.Marked(ChangeItem::AudioSettings, 2));
  EXPECT_TRUE(sink.Marked(ChangeItem::SomeAudioSettings, -1));
  // A handed-out port has to outlive a restart, so the getter asks for a save within 10 seconds.
  EXPECT_EQ(sink.saves.back(), 10000u);

  // After a restart the next port continues above the largest stored one.
  m_config.AudioSettings().Get(9)->rtpAudioPort = 40010;
  // Port 40010 was written straight into the record, so the remembered last port has to be
  // dropped. The next request then looks for the largest stored port and adds 2, giving 40012.
  m_config.ResetLastRtpPort();
  EXPECT_EQ(m_config.GetRtpAudioPort(3), 40012);
  // Near the top of the port range nothing wraps to a low port.
  m_config.AudioSettings().Get(9)->rtpAudioPort = 65534;
  m_config.ResetLastRtpPort();
  // 65534 + 2 is 65536, which would wrap to 0 in 16 bits and let later clients start from low
  // ports. The answer is 0, meaning no port.
  EXPECT_EQ(m_config.GetRtpAudioPort(4), 0);
  // Detached here because the sink is a local of this test, while the configuration lives on until
  // the fixture is torn down.
  m_config.SetChangeSink(nullptr);
}

TEST_F(ConfigurationDataTest, LabelChangesAndSavesReachTheSinkOnlyWhileLoaded) {
  CRecordingSink sink;
  m_config.SetChangeSink(&sink);
  const std::int16_t id = AddClient(3, 10);
  // Labels are reported by their slot in the label table, which is the id less kFirstLabelId, and
  // not by the id itself.
  EXPECT_TRUE(sink.Marked(ChangeItem::Label, id - kFirstLabelId));
  EXPECT_TRUE(sink.Marked(ChangeItem::SomeLabel, -1));
  ASSERT_FALSE(sink.saves.empty());

  sink.saves.clear();
  // While not loaded, changes are still marked but no save is requested. Otherwise reading the
  // file would schedule writing it back.
  m_config.SetLoaded(false);
  m_config.SetClientType(3, 11);
  m_config.SetSystemName(kSystemRts, 4, "Trunk");
  EXPECT_TRUE(sink.saves.empty()) << "no save requests while the file is read";
  EXPECT_TRUE(sink.Marked(ChangeItem::SystemList, -1));
  m_config.SetLoaded(true);
  m_config.SetLastConnectTime(0, 1700000000);
  // The single request has a delay of 600000 ms, ten minutes, against 10 seconds for a new port: a
  // connect time alone is not urgent. Comparing the whole list also proves that nothing else asked
  // for a save.
  EXPECT_EQ(sink.saves, (std::vector<std::uint32_t>{600000}));
  EXPECT_TRUE(sink.Marked(ChangeItem::LastConnectTime, 0));
  // Used bytes reach up to the last stored time; with client 0 alone that is one entry of 8 bytes.
  EXPECT_EQ(m_config.LastConnectTimesUsedBytes(), 8u);
  m_config.SetChangeSink(nullptr);
}

// Fills the tables tied to client 4, deletes its label and then creates a new client at the same
// number. Anything left behind, above all the login or a group membership, would pass to the
// newcomer.
TEST_F(ConfigurationDataTest, DeletedClientLeavesNothingForTheNextClientAtItsNumber) {
  const std::int16_t old = AddClient(4, 10);
  ASSERT_NE(old, -1);
  tagClientCredentials& credentials = *m_config.Credentials().Get(4);
  SetWideField(credentials.loginName, "alice");
  SetWideField(credentials.loginPassword, "secret");
  // Membership is recorded in two directions: client 4 has a set of its own, and its bit stands in
  // the sets of groups and other clients. Deletion has to clear both.
  m_config.Memberships().FixedGroup(7)->SetBit(4);
  m_config.Memberships().Listen(ListenSet::Forced, 4)->SetBit(9);
  m_config.Memberships().Listen(ListenSet::Blocked, 9)->SetBit(4);
  m_config.Memberships().Listen(ListenSet::Nearby, 2)->SetBit(4);
  tagSelectorVolumeGains& gains = *m_config.GetSelectorVolumeGainsRecord(4);
  gains.count = 1;
  gains.entries[0] = {12000, 3};
  m_config.SelectorAssignments().Get(4)->selectorCount = 3;
  m_config.AudioSettings().Get(4)->codec = 10;
  m_config.ClientOptions().SetButtonEnable(4, kDialPadButton, true);
  m_config.SetLastConnectTime(4, 1700000000);

  // The argument is the client number; the label id behind it is 20004.
  ASSERT_TRUE(m_config.DeleteLabel(4));
  const std::int16_t fresh = m_config.CreateLocalLabel(kKindClient);
  ASSERT_EQ(m_config.GetLabelId(kSystemLocal, 0, kKindClient, 0), fresh) << "lowest free number is 0";
  // CreateLocalLabel took the lowest free number, 0, so number 4 has to be asked for explicitly to
  // reuse the deleted client's records.
  const std::int16_t second = m_config.AllocateLabel(kSystemLocal, 0, kKindClient, 4);
  ASSERT_NE(second, -1);
  EXPECT_NE(second, old);
  // The new label gets a different id, so a reference still holding the old one finds nothing
  // instead of pointing at the new client.
  EXPECT_EQ(m_config.GetListIndex(old), -1);

  // The credentials are reset and not just zeroed: the record keeps its own index, 4, with the
  // text fields empty.
  EXPECT_EQ(m_config.Credentials().Get(4)->index, 4);
  EXPECT_EQ(WideFieldToUtf8(m_config.Credentials().Get(4)->loginName), "");
  EXPECT_EQ(WideFieldToUtf8(m_config.Credentials().Get(4)->loginPassword), "");
  EXPECT_FALSE(m_config.Memberships().FixedGroup(7)->TestBit(4));
  EXPECT_TRUE(m_config.Memberships().Listen(ListenSet::Forced, 4)->IsEmpty());
  EXPECT_FALSE(m_config.Memberships().Listen(ListenSet::Blocked, 9)->TestBit(4));
  EXPECT_FALSE(m_config.Memberships().Listen(ListenSet::Nearby, 2)->TestBit(4));
  EXPECT_EQ(m_config.GetSelectorVolumeGainsRecord(4)->count, 0);
  // An unused gain entry is marked by label -1, so a reset has to write that value and cannot
  // simply fill the entry with zeros.
  EXPECT_EQ(m_config.GetSelectorVolumeGainsRecord(4)->entries[0].labelId, -1);
  EXPECT_EQ(m_config.SelectorAssignments().Get(4)->selectorCount, 0);
  EXPECT_EQ(m_config.AudioSettings().Get(4)->codec, 0);
  bool on = true;
  ASSERT_TRUE(m_config.ClientOptions().GetButtonEnable(4, kDialPadButton, on));
  EXPECT_FALSE(on);
  EXPECT_EQ(m_config.GetLastConnectTime(4), 0);
}

TEST_F(ConfigurationDataTest, DeletedFixedGroupLeavesNoMembers) {
  const std::int16_t group = m_config.CreateLocalLabel(kKindFixedGroup);
  // The group is the first one created and so has number 0, which is the index of its member set.
  m_config.Memberships().FixedGroup(0)->SetBit(12);
  ASSERT_TRUE(m_config.DeleteLabel(group));
  EXPECT_TRUE(m_config.Memberships().FixedGroup(0)->IsEmpty());
}

// Label ids and client indexes share one argument. Client 1 is asked for once by id 20001 and once
// by index 1, and both must reach the same label.
TEST_F(ConfigurationDataTest, ClientTypePredicatesTakeIdsOrClientIndexes) {
  const std::int16_t radio = AddClient(1, 52);
  AddClient(2, 105);
  EXPECT_TRUE(m_config.IsPortlinkClient(radio));
  EXPECT_TRUE(m_config.IsTwoWayRadioClient(1));
  // Type 105 counts both as a SIP trunk and as a SIP client; the categories overlap, so a match in
  // one does not rule out another.
  EXPECT_TRUE(m_config.IsSipTrunkClient(2));
  EXPECT_TRUE(m_config.IsSipClient(2));
  EXPECT_FALSE(m_config.IsPanelClient(2));
  EXPECT_FALSE(m_config.IsRtsTrunkClient(3)) << "no label";
}

TEST_F(ConfigurationDataTest, SystemListKeepsOneSlotPerSystem) {
  ASSERT_TRUE(m_config.SetSystemName(kSystemRts, 4, "Trunk four"));
  ASSERT_TRUE(m_config.SetSystemName(kSystemRts, 4, "Trunk 4"));
  ASSERT_TRUE(m_config.SetSystemName(kSystemDelec, 0, "A very long Delec system name"));
  // Category and index together identify a system. The second name for trunk 4 replaced the first
  // in place, so adding this one brings the count to 2 and not 3.
  EXPECT_EQ(m_config.SystemListCount(), 2);
  EXPECT_EQ(m_config.GetSystemName(kSystemRts, 4), "Trunk 4");
  // Names are cut to 20 characters when stored, without an error.
  EXPECT_EQ(m_config.GetSystemName(kSystemDelec, 0), "A very long Delec sy");
  EXPECT_EQ(m_config.GetSystemName(kSystemLocal, 1), "");

  // Replacing 5 records by 3 leaves the systems of records 4 and 5 without a slot.
  std::vector<tagSystemListItem> block(5);
  // Zeroing the block gives the unset fields and the rest of each name a defined value before it
  // is passed on as raw bytes.
  std::memset(block.data(), 0, block.size() * sizeof(tagSystemListItem));
  for (int i = 0; i < 5; ++i) {
    block[i].category = kSystemRts;
    block[i].index = static_cast<std::uint8_t>(i);
    SetWideField(block[i].name, "S");
  }
  ASSERT_TRUE(m_config.SetSystemList(5, block.data(), 5 * sizeof(tagSystemListItem)));
  // A block replaces the entire list. Systems 3 and 4 were in the first block but not in this one,
  // so their names must be gone afterwards.
  ASSERT_TRUE(m_config.SetSystemList(3, block.data(), 3 * sizeof(tagSystemListItem)));
  EXPECT_EQ(m_config.GetSystemName(kSystemRts, 2), "S");
  EXPECT_EQ(m_config.GetSystemName(kSystemRts, 3), "");
  EXPECT_EQ(m_config.GetSystemName(kSystemRts, 4), "");
  // Malformed blocks change nothing.
  EXPECT_FALSE(m_config.SetSystemList(97, block.data(), 97 * sizeof(tagSystemListItem)));
  // 299 is not divisible by 3, so it cannot be the size of three equal records. Count and byte
  // size must agree before anything is copied.
  EXPECT_FALSE(m_config.SetSystemList(3, block.data(), 299));
  EXPECT_FALSE(m_config.SetSystemList(-1, block.data(), 0));
  // Still the three records of the last valid block: a refused call must not leave the list partly
  // changed.
  EXPECT_EQ(m_config.SystemListCount(), 3);
}

TEST_F(ConfigurationDataTest, SystemSettersApplyTheirDefaultsAndLimits) {
  CSystemSettings& system = m_config.System();
  system.SetTelexTifMasterAddress(true, 0x0100007F, 0);
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  system.GetTelexTifMasterAddress(true, address, port);
  // Port 0 asks for the default, so 27415 is stored here and 8090 for the mapping server below.
  EXPECT_EQ(port, 27415);
  system.SetGeoMappingServerAddress(0x0100007F, 0);
  EXPECT_EQ(test::Value(system.Options().geoMappingServerPort), 8090);
  m_config.SetPrimaryServerIpAddress(0x0100007F);
  // The address holds its first octet in the lowest byte: 0x0100007F reads as 7F, 00, 00, 01,
  // which is 127.0.0.1.
  EXPECT_EQ(system.PrimaryServerAddressText(), "127.0.0.1");
  m_config.SetGeoMappingMissionName("Operation Longname");
  // The mission name field keeps 10 characters, so the text is cut right after the space.
  EXPECT_EQ(NarrowFieldToString(system.Options().geoMappingMissionName), "Operation ");
  system.SetUserInterfaceColor(7, 0xFF123456);
  std::uint32_t colour = 0;
  ASSERT_TRUE(system.GetUserInterfaceColor(7, colour));
  EXPECT_EQ(colour, 0xFF123456u);
  // Colour number 7 is the last valid one and maps to this field, which ties the numbering to the
  // layout of the settings structure.
  EXPECT_EQ(system.UserInterface().disabledTextBackgroundColor, 0xFF123456u);
  system.ResetUserInterfaceSettings();
  EXPECT_EQ(system.UserInterface().disabledTextBackgroundColor, 0u);
}

}  // namespace
}  // namespace orun
