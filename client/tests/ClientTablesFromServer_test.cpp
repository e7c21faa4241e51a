/*
 * Checks that a client's tables give the same answers as the server configuration they were filled
 * from. The fixture's SetUp fills a real server configuration, Deliver hands its raw records to
 * the client's setters, and the tests then ask both sides the same questions. Deliver is called by
 * the test and not by SetUp, so a test can load the tables another way, as the whole-list test
 * does. Since the records cross as plain bytes, a difference in layout, size or indexing between
 * the two sides shows up as a differing answer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "client/CClientConfigurationData.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CSelectorEditor.h"
#include "tests/support/PackedValue.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// Serves as the client's number in its label identity, as the index of its server records and as
// its legacy index.
constexpr int kClient = 7;

// A server configuration with a little of everything a client receives.
class ClientTablesFromServerTest : public testing::Test {
 protected:
  // The folder is declared before the server configuration, which is built from its path, so it
  // also outlives it.
  test::CTempFolder m_folder;
  std::unique_ptr<CConfigurationData> m_server = std::make_unique<CConfigurationData>(m_folder.Path());
  std::unique_ptr<CClientConfigurationData> m_client = std::make_unique<CClientConfigurationData>();
  // These hold kNoLabel until SetUp allocates the labels. The tests use the ids returned there and
  // assume no fixed values.
  std::int16_t m_own = kNoLabel, m_partyLine = kNoLabel, m_group = kNoLabel, m_rtsPort = kNoLabel;

  void SetUp() override {
    CConfigurationData& s = *m_server;
    // The arguments are category, system index, kind and number, the same four that GetLabelId
    // takes to find the label again.
    m_own = s.AllocateLabel(kSystemLocal, 0, kKindClient, kClient);
    // Client type 10 is what the type text "Orun Deskset: Windows Desktop" is later derived from.
    ASSERT_TRUE(s.SetClientType(m_own, 10));
    ASSERT_TRUE(s.SetSelectorNames(m_own, kSelectorNameMain, "Desk 7"));
    m_partyLine = s.CreateLocalLabel(kKindPartyLine);
    ASSERT_TRUE(s.SetSelectorNames(m_partyLine, kSelectorNameMain, "Ops PL"));
    m_group = s.CreateLocalLabel(kKindFixedGroup);
    // A label of another system: system index 2, kind 0, port number 17. It covers the path where
    // the name comes from the external name and not from a selector name.
    m_rtsPort = s.AllocateLabel(kSystemRts, 2, 0, 17);
    ASSERT_TRUE(s.SetExternalNameLong(m_rtsPort, "Studio"));
    ASSERT_TRUE(s.SetSystemName(kSystemRts, 2, "Matrix B"));
    ASSERT_TRUE(s.SetSystemName(kSystemLocal, 0, "Home"));

    CSelectorEditor selectors(s);
    // The keys land in this order as entries 0 to 3. The party line appears twice, with types 3
    // and 1, so that a search for its talk key has a second match to find.
    const std::pair<std::int16_t, int> keys[] = {{m_partyLine, 3}, {m_rtsPort, 1}, {m_group, 2}, {m_partyLine, 1}};
    for (const auto& [label, type] : keys) {
      int position = -1;
      ASSERT_TRUE(selectors.InsertSelectorAssignment(kClient, position, label, static_cast<std::uint8_t>(type)));
    }
    // One positive and one negative gain, so a lost sign would show. The own label gets no gain.
    ASSERT_TRUE(s.SetSelectorVolumeGain(kClient, m_rtsPort, 4));
    ASSERT_TRUE(s.SetSelectorVolumeGain(kClient, m_group, -3));
    tagPanelClientOptions* options = s.ClientOptions().Panel(kClient);
    options->rtspStreamingMethod = 2;
    options->connectionTimeoutMs = 4321;
    ASSERT_TRUE(s.ClientOptions().SetButtonEnable(kClient, 0, true));
    ASSERT_TRUE(s.ClientOptions().SetButtonEnable(kClient, 5, true));
    tagAudioSettings* audio = s.AudioSettings().Get(kClient);
    audio->codec = 10;
    audio->outputLevelGainStep = 5;
    tagSystemOptions& system = s.System().Options();
    system.primaryServerAddress = 0x0A01A8C0;
    system.secondaryServerAddress = 0x0B01A8C0;
    system.telexTrunkMasterBackupAddress = 0x0C01A8C0;
    system.telexTrunkMasterBackupPort = 27416;
    // A port of 0 makes the client's getter answer 8554 instead.
    system.lumicastRtspPort = 0;
    system.batteryMessages = 0x21;
    system.voiceActivityTextColor = 0xFF00FF00u;
    system.webServerHttpPort = 8081;
    ASSERT_TRUE(s.System().SetUserInterfaceColor(3, 0xFF123456u));
    ASSERT_TRUE(s.System().SetUserInterfaceFile(2, "logo.png", 777));
  }

  // What the client handler sends at login, stored through the client's setters.
  void Deliver() {
    // The order is labels, system list, selectors, gains, per-client records and then system-wide
    // records. An ASSERT here leaves just this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    CConfigurationData& s = *m_server;
    // 0xFFFF is -1 as a 16-bit label id. This call carries no record and goes ahead of the real
    // ones.
    ASSERT_TRUE(m_client->SetLabelRecord(0xFFFF, nullptr, 0));
    for (int slot = 0; slot < s.RecordCount(); ++slot) {
      const tagLabelInfo* record = s.RecordAtSlot(slot);
      // A slot can be empty, in which case it holds a record with kNoLabel; such slots are not
      // sent.
      if (record->labelId == kNoLabel) continue;
      ASSERT_TRUE(m_client->SetLabelRecord(record->labelId, record, sizeof *record));
    }
    ASSERT_TRUE(m_client->SetSystemList(s.SystemListCount(), s.SystemListRecords(),
                                        static_cast<std::size_t>(s.SystemListCount()) * sizeof(tagSystemListItem)));
    // The view carries its own size, so the client must accept exactly the length that the server
    // reports.
    const RecordView selectors = s.GetSelectorAssignmentsRecord(kClient);
    ASSERT_TRUE(m_client->SetSelectorAssignmentsRecord(selectors.data, selectors.size));
    const void* gains = nullptr;
    std::size_t gainBytes = 0;
    ASSERT_TRUE(s.GetSelectorVolumeGainList(kClient, gains, gainBytes));
    ASSERT_TRUE(m_client->SetSelectorVolumeGainList(gains, gainBytes));
    const RecordView options = s.GetClientOptionsRecord(kClient);
    ASSERT_TRUE(m_client->SetClientOptions(kClient, options.data, options.size));
    const RecordView audio = s.GetAudioSettingsRecord(kClient);
    ASSERT_TRUE(m_client->SetAudioSettings(kClient, audio.data, audio.size));
    // A login carries just the first kSystemOptionsClientBytes bytes of this record. A field added
    // beyond that point does not reach the client here, and its getter must cope with that.
    ASSERT_TRUE(m_client->SetSystemOptions(&s.System().Options(), kSystemOptionsClientBytes));
    ASSERT_TRUE(m_client->SetUserInterfaceSettings(&s.System().UserInterface(), sizeof(tagUserInterfaceSettings)));
  }
};

TEST_F(ClientTablesFromServerTest, TheClientsGettersAnswerAsTheServersDo) {
  // Without the wrapper a failed ASSERT inside Deliver would return from it and let the
  // comparisons run on half-filled tables.
  ASSERT_NO_FATAL_FAILURE(Deliver());
  const CConfigurationData& s = *m_server;

  // Labels: texts, identities and kinds.
  for (const std::int16_t id : {m_own, m_partyLine, m_group, m_rtsPort}) {
    LabelIdentity server, client;
    ASSERT_TRUE(s.GetLabelIdentity(id, server));
    ASSERT_TRUE(m_client->ReadLabels([&](const CLabelList& l) { return l.GetLabelIdentity(id, client); }));
    // The identity comes from the server and is looked up in the client's list. Getting the same
    // id back shows that the client indexed the record under the same four values.
    EXPECT_EQ(m_client->ReadLabels([&](const CLabelList& l) {
      return l.GetLabelId(server.category, server.systemIndex, server.kind, server.number);
    }), id);
    EXPECT_EQ(m_client->ReadLabels([&](const CLabelList& l) { return l.GetLabelText(id, 0, true); }),
              s.GetLabelText(id, 0, true));
  }
  // The client number 7 is passed in place of a label id, and the lookup must still lead to the
  // own label's text.
  EXPECT_EQ(m_client->ReadLabels([](const CLabelList& l) { return l.GetLabelText(kClient, 0, true); }), "Desk 7");
  EXPECT_TRUE(m_client->IsPartyLineLabel(m_partyLine));
  EXPECT_TRUE(m_client->IsFixedGroupLabel(m_group));
  EXPECT_EQ(m_client->GetLabelTypeText(m_own, true), "Orun Deskset: Windows Desktop");
  EXPECT_EQ(m_client->GetLabelTypeText(m_rtsPort, true), "RTS Port");
  // Legacy indexes put clients at their own number, party lines at 200 plus their number and fixed
  // groups at 250 plus theirs. The first local party line and group have number 0, hence 200 and
  // 250.
  EXPECT_EQ(m_client->LabelFromLegacyIndex(kClient), m_own);
  EXPECT_EQ(m_client->LabelFromLegacyIndex(200), m_partyLine);
  EXPECT_EQ(m_client->LabelFromLegacyIndex(250), m_group);

  // System list.
  EXPECT_EQ(m_client->ReadSystemList([](const CSystemList& l) { return l.GetSystemName(kSystemRts, 2); }),
            s.GetSystemName(kSystemRts, 2));
  // A position of -1 starts the walk and the call moves it on. The two systems named in SetUp come
  // back one by one, and the third call returns false.
  int position = -1, category = -1, index = -1;
  ASSERT_TRUE(m_client->GetNextSystem(position, category, index));
  EXPECT_EQ(category, kSystemRts);
  EXPECT_EQ(index, 2);
  ASSERT_TRUE(m_client->GetNextSystem(position, category, index));
  EXPECT_FALSE(m_client->GetNextSystem(position, category, index));

  // Selector block and gains.
  const tagSelectorAssignments& block = *s.SelectorAssignments().Get(kClient);
  // Client 0 is asked here and client 7 below, and both answer from the one delivered block: the
  // client holds its own block alone.
  EXPECT_EQ(m_client->GetSelectorCount(0), block.selectorCount);
  EXPECT_EQ(m_client->GetSelectorsPerRow(0), block.selectorsPerRow);
  // The loop runs one entry past both ends, so the answers for entry -1 and for the entry after
  // the last are compared too.
  for (int entry = -1; entry <= block.selectorCount; ++entry) {
    EXPECT_EQ(m_client->GetSelectorLabelId(kClient, entry), GetSelectorLabelId(block, entry)) << entry;
  }
  // The search begins after the given entry: -1 finds the key at entry 0, and 0 finds the next at
  // entry 3. Types 3 and 1 both match talk.
  EXPECT_EQ(m_client->FindNextSelectorForLabel(kClient, m_partyLine, kSelectorTalk, -1, -1), 0);
  EXPECT_EQ(m_client->FindNextSelectorForLabel(kClient, m_partyLine, kSelectorTalk, 0, -1), 3);
  // The own label has no gain set, so this also checks that both sides answer alike for a label
  // without one.
  for (const std::int16_t id : {m_rtsPort, m_group, m_own}) {
    std::int16_t server = 0, client = 0;
    ASSERT_TRUE(s.GetSelectorVolumeGain(kClient, id, server));
    ASSERT_TRUE(m_client->GetSelectorVolumeGain(id, client));
    EXPECT_EQ(client, server) << id;
  }

  // Per-client records.
  tagClientOptions options;
  // The returned size is the length of the whole record, and the byte comparison then covers
  // fields that have no getter in this test.
  ASSERT_EQ(m_client->GetClientOptionsRecord(kClient, options), 250u);
  EXPECT_EQ(std::memcmp(&options, s.ClientOptions().Get(kClient), 250), 0);
  std::uint8_t method = 0, serverMethod = 0;
  ASSERT_TRUE(s.GetRtspStreamingMethod(kClient, serverMethod));
  ASSERT_TRUE(m_client->GetRtspStreamingMethod(kClient, method));
  EXPECT_EQ(method, serverMethod);
  // Just buttons 0 and 5 were switched on, so a shifted or reversed bit order would fail for some
  // button.
  for (int button = 0; button < 7; ++button) {
    bool server = false, client = false;
    ASSERT_TRUE(s.ClientOptions().GetButtonEnable(kClient, button, server));
    ASSERT_TRUE(m_client->GetButtonEnable(kClient, button, client));
    EXPECT_EQ(client, server) << button;
  }
  tagAudioSettings audio;
  ASSERT_EQ(m_client->GetAudioSettingsRecord(kClient, audio), 50u);
  EXPECT_EQ(std::memcmp(&audio, s.AudioSettings().Get(kClient), sizeof audio), 0);
  std::uint8_t step = 0, serverStep = 0;
  (void)s.GetClientAudioOutputLevelGainStep(kClient, serverStep);
  // The getter answers false, but the step it leaves must still equal the one left by the server's
  // getter.
  EXPECT_FALSE(m_client->GetClientAudioOutputLevelGainStep(kClient, step));
  EXPECT_EQ(step, serverStep);

  // System options as far as a login carries them, and the look.
  const tagSystemOptions& system = s.System().Options();
  ASSERT_TRUE(s.GetAudioOutputLevelGainStep(serverStep));
  ASSERT_TRUE(m_client->GetAudioOutputLevelGainStep(step));
  EXPECT_EQ(step, serverStep);
  EXPECT_EQ(m_client->GetPrimaryServerAddress(), test::Value(system.primaryServerAddress));
  EXPECT_EQ(m_client->GetPrimaryServerDataPort(), test::Value(system.primaryServerDataPort));
  EXPECT_EQ(m_client->GetSecondaryServerAddress(), test::Value(system.secondaryServerAddress));
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  // True asks for the backup address and port, the pair that SetUp fills.
  m_client->GetTelexTrunkMasterAddress(true, address, port);
  EXPECT_EQ(address, test::Value(system.telexTrunkMasterBackupAddress));
  EXPECT_EQ(port, test::Value(system.telexTrunkMasterBackupPort));
  m_client->GetGeoMappingServerAddress(address, port);
  EXPECT_EQ(port, test::Value(system.geoMappingServerPort));
  EXPECT_EQ(m_client->GetLumicastRtspPort(), 8554);
  EXPECT_EQ(m_client->GetBatteryMessages(), 0x21);
  EXPECT_EQ(m_client->GetVoiceActivityIndicationTextColor(), 0xFF00FF00u);
  EXPECT_EQ(m_client->GetWebServerHttpPort(), 8081);
  EXPECT_EQ(m_client->GetDelecOratisInterface(false), 0u) << "beyond the 200 bytes a login carries";
  for (int colour = 0; colour < kUserInterfaceColorCount; ++colour) {
    std::uint32_t server = 0;
    ASSERT_TRUE(s.System().GetUserInterfaceColor(colour, server));
    // The client numbers the colours one higher than the server: server colour 3, set in SetUp, is
    // client colour 4. Client colour 0 is the top border's background, checked after the loop.
    EXPECT_EQ(m_client->GetUserInterfaceColor(colour + 1), server) << colour;
  }
  EXPECT_EQ(m_client->GetUserInterfaceColor(0), test::Value(s.System().UserInterface().topBorderBackgroundColor));
  std::string file;
  std::uint16_t checksum = 0;
  ASSERT_TRUE(m_client->GetUserInterfaceFile(2, file, checksum));
  EXPECT_EQ(file, "logo.png");
  EXPECT_EQ(checksum, 777);
  std::uint16_t vertical = 0, horizontal = 0;
  m_client->GetSelectorSpacing(vertical, horizontal);
  EXPECT_EQ(vertical, test::Value(s.System().UserInterface().selectorVerticalSpacing));
  EXPECT_EQ(horizontal, test::Value(s.System().UserInterface().selectorHorizontalSpacing));
}

// Loads the list in one call instead of record by record. The array includes the empty slots that
// Deliver leaves out, so the client's indexing has to pass over them.
TEST_F(ClientTablesFromServerTest, AWholeListFromTheServerIsIndexedLikeTheServers) {
  const CConfigurationData& s = *m_server;
  ASSERT_TRUE(m_client->SetLabelList(s.RecordCount(), s.Records(),
                                     static_cast<std::size_t>(s.RecordCount()) * sizeof(tagLabelInfo)));
  for (const std::int16_t id : {m_own, m_partyLine, m_group, m_rtsPort}) {
    LabelIdentity server;
    ASSERT_TRUE(s.GetLabelIdentity(id, server));
    EXPECT_EQ(m_client->ReadLabels([&](const CLabelList& l) {
      return l.GetLabelId(server.category, server.systemIndex, server.kind, server.number);
    }), id);
  }
  // The value for the next label must also come out the same on both sides.
  EXPECT_EQ(m_client->ReadLabels([](const CLabelList& l) { return l.NextLabelId(); }), s.NextLabelId());
}

}  // namespace
}  // namespace orun
