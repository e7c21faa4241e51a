/*
 * Checks how client records handed to the editor are stored and how far each one spreads. The
 * tests build clients in a configuration, call ForgetChanges so that the setup does not count,
 * hand in a block with its size, and then look at the records, the change marks, the client flags
 * and the pending save. Index -1 addresses the default records and -2 the SIP default of the
 * client options; the last argument asks for a new default to be applied to the clients. Where a
 * test writes through m_config directly, it goes around the editor.
 */
#include "server/config/CClientRecordEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "common/records/RecordDefaults.h"
#include "common/records/SelectorBlock.h"
#include "server/config/tests/EditingFixture.h"
#include "tests/support/PackedValue.h"

namespace orun {
namespace {

class ClientRecordEditorTest : public test::CEditingTest {
 protected:
  // Bound to the configuration of the base fixture, which is constructed before this member, so
  // what the editor stores can be read back through m_config.
  CClientRecordEditor m_editor{m_config};

  // Clients 7 (template), 8 and 9 (following 7 for every record) and 10 (own records).
  void AddTemplateGroup() {
    for (int c : {7, 8, 9, 10}) AddClient(c, 10);
    for (int c : {7, 8, 9}) {
      // All three links name client 7, also in the label of 7 itself. That link to itself makes 7
      // a template client; without it a record given to 7 stays with 7, as the end of the template
      // test shows.
      EditLabel(c, [](tagLabelInfo& r) {
        r.clientOptionsTemplate = r.audioSettingsTemplate = r.selectorAssignmentsTemplate =
            static_cast<std::int16_t>(ClientId(7));
      });
    }
    ForgetChanges();
  }
};

TEST_F(ClientRecordEditorTest, BlocksLargerThanTheirRecordOrForNoRecordChangeNothing) {
  AddClient(5, 10);
  ForgetChanges();
  // One byte longer than the largest block offered below, so even the oversized selector block is
  // backed by real memory. Being all zero, it also announces 0 selectors.
  std::uint8_t block[sizeof(tagSelectorAssignments) + 1] = {};
  const tagClientOptions before = *m_config.ClientOptions().Get(5);
  EXPECT_FALSE(m_editor.SetClientOptions(5, block, 551, false));
  EXPECT_FALSE(m_editor.SetAudioSettings(5, block, 51, false));
  EXPECT_FALSE(m_editor.SetSelectorAssignments(5, block, sizeof(tagSelectorAssignments) + 1, false));
  // The nearest indexes outside the accepted ones: -3 lies just below the SIP default at -2, and
  // kMaxClients just past the last client. The sizes are small enough to pass, and 28 bytes with a
  // count of 0 is a complete selector block, so the index alone causes the refusal.
  for (int index : {-3, kMaxClients}) {
    EXPECT_FALSE(m_editor.SetClientOptions(index, block, 10, false));
    EXPECT_FALSE(m_editor.SetAudioSettings(index, block, 10, false));
    EXPECT_FALSE(m_editor.SetSelectorAssignments(index, block, 28, false));
  }
  EXPECT_FALSE(m_editor.SetAudioSettings(-2, block, 10, false)) << "-2 is a client-options index only";
  EXPECT_EQ(std::memcmp(&before, m_config.ClientOptions().Get(5), sizeof before), 0);
  // A refused call must leave no side effect either: a stray mark would make observers send a
  // record that did not change, and a stray request would write the file for nothing.
  EXPECT_FALSE(Took(ChangeItem::SomeClientOptions, -1));
  EXPECT_FALSE(Tracker().SaveSchedule().IsSavePending());
}

TEST_F(ClientRecordEditorTest, SelectorBlocksMustHoldTheEntriesTheirCountAnnounces) {
  AddClient(5, 10);
  auto block = std::make_unique<tagSelectorAssignments>();
  std::memset(block.get(), 0, sizeof *block);
  struct Case {
    std::int16_t count;
    std::size_t size;
    bool accepted;
  };
  // A block needs 28 bytes plus 10 for each selector: 3 selectors take 28 + 30 = 58, so 57 is one
  // short, and 27 does not even hold the part before the entries. The largest count is 1100, with
  // 28 + 11000 = 11028 bytes; 1101 and -1 are refused for the count itself.
  const Case cases[] = {{0, 28, true},    {3, 58, true},     {3, 57, false},  {0, 27, false},
                        {-1, 28, false},  {1101, 11028, false}, {1100, 11028, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " size " << c.size);
    block->selectorCount = c.count;
    EXPECT_EQ(m_editor.SetSelectorAssignments(5, block.get(), c.size, false), c.accepted);
    EXPECT_EQ(m_config.SelectorAssignments().Get(5)->selectorCount, c.accepted ? c.count : m_config.SelectorAssignments().Get(5)->selectorCount);
  }
}

// What a template client receives reaches its followers; a client without
// the template link keeps its own records.
TEST_F(ClientRecordEditorTest, TemplateClientsPassWholeRecordsToTheirFollowers) {
  // Ties each kind of record to its own mark, flag, setter and reader, so one loop can put all
  // three kinds through the same steps. A further kind of record needs just one more row.
  struct Case {
    const char* name;
    ChangeItem item;
    ClientFlag flag;
    std::function<bool(CClientRecordEditor&, int)> set;
    std::function<int(CConfigurationData&, int)> read;
  };
  const Case cases[] = {
      {"options", ChangeItem::ClientOptions, ClientFlag::Options,
       [](CClientRecordEditor& e, int c) {
         tagClientOptions o{};
         o.panel.connectionTimeoutMs = 4321;
         return e.SetClientOptions(c, &o, sizeof o, false);
       },
       [](CConfigurationData& d, int c) { return static_cast<int>(d.ClientOptions().Get(c)->panel.connectionTimeoutMs); }},
      {"audio", ChangeItem::AudioSettings, ClientFlag::Audio,
       [](CClientRecordEditor& e, int c) {
         tagAudioSettings a{};
         // Starting from the defaults leaves codec and sample rate as the two fields the case
         // chooses itself, with the rest of the record holding usable values.
         SetDefaultAudioSettings(a);
         a.codec = 10;
         a.encodeSampleRateHz = 48000;
         return e.SetAudioSettings(c, &a, sizeof a, false);
       },
       [](CConfigurationData& d, int c) { return static_cast<int>(d.AudioSettings().Get(c)->codec); }},
      {"selectors", ChangeItem::SelectorAssignments, ClientFlag::Selectors,
       [](CClientRecordEditor& e, int c) {
         auto s = std::make_unique<tagSelectorAssignments>();
         std::memset(s.get(), 0, sizeof *s);
         s->selectorCount = 1;
         s->selectorsPerRow = 6;
         s->entries[0].labelId = 10042;
         // The size passed covers the entries in use and not the whole record, so the count has to
         // be set before the size is computed from the record.
         return e.SetSelectorAssignments(c, s.get(), SelectorAssignmentsUsedSize(*s), false);
       },
       [](CConfigurationData& d, int c) { return static_cast<int>(d.SelectorAssignments().Get(c)->selectorsPerRow); }},
  };
  AddTemplateGroup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Client 10 has no template link, so its value from before the call is the reference for
    // showing that nothing reached it.
    const int untouched = c.read(m_config, 10);
    ASSERT_TRUE(c.set(m_editor, 7));
    // Read back from the template client, so the loop compares the followers with what 7 really
    // holds after the call.
    const int value = c.read(m_config, 7);
    for (int client : {7, 8, 9}) {
      EXPECT_EQ(c.read(m_config, client), value) << "client " << client;
      EXPECT_TRUE(Took(c.item, client)) << "client " << client;
      EXPECT_TRUE(m_config.ClientFlags().TestAndClear(c.flag, client)) << "client " << client;
    }
    EXPECT_EQ(c.read(m_config, 10), untouched);
    EXPECT_FALSE(Took(c.item, 10));
    EXPECT_TRUE(Took(SummaryOf(c.item), -1));

    // A follower receiving a record passes nothing on.
    ForgetChanges();
    // The same setter already wrote this value to client 9 by way of 7, so reading 9 would tell
    // nothing. The absence of a new mark for 9 is what shows that 8 passed nothing on.
    ASSERT_TRUE(c.set(m_editor, 8));
    EXPECT_FALSE(Took(c.item, 9));
  }
  // Client 7 without its own template link is no template client.
  EditLabel(7, [](tagLabelInfo& r) { r.clientOptionsTemplate = -1; });
  ForgetChanges();
  // The labels of 8 and 9 still name 7, yet only 7 is marked for the options: the link of a
  // follower is not enough once 7 lacks its own.
  ASSERT_TRUE(cases[0].set(m_editor, 7));
  EXPECT_TRUE(Took(ChangeItem::ClientOptions, 7));
  EXPECT_FALSE(Took(ChangeItem::ClientOptions, 8));
}

// Changing a default with apply moves only the clients that still had the old default.
TEST_F(ClientRecordEditorTest, AppliedDefaultsReachOnlyClientsThatKeptTheOldDefault) {
  AddClient(1, 10);   // keeps every default
  AddClient(2, 10);   // own values
  AddClient(3, 101);  // SIP: no panel options
  tagAudioSettings ownAudio = *m_config.AudioSettings().Get(2);
  ownAudio.codec = 9;
  ownAudio.agcThreshold = 7;
  ASSERT_TRUE(m_editor.SetAudioSettings(2, &ownAudio, sizeof ownAudio, false));
  // Written directly into the record, so client 2 gets own values for these two fields while its
  // other panel options stay equal to the default. That mix shows that options are compared field
  // by field and not as a whole record.
  m_config.ClientOptions().Panel(2)->connectionTimeoutMs = 9999;
  m_config.ClientOptions().Panel(2)->hideSelectorLegends = 1;
  ForgetChanges();

  struct Case {
    const char* name;
    int client;
    int expected;
    std::function<int(CConfigurationData&, int)> read;
  };
  // Starts from the current default and changes two fields, so the rest of the new default equals
  // the old one. The 300 ms do not fit the short copy of the time, which is expected to stop at
  // 255.
  tagClientOptions options = m_config.ClientOptions().PanelDefault();
  options.panel.connectionTimeoutMs = 5000;
  options.panel.voiceActivityDetectionTimeMs = 300;
  // The size covers the panel form of the options, and the final true asks for the new default to
  // be carried to the clients that still have the old one.
  ASSERT_TRUE(m_editor.SetClientOptions(-1, &options, kPanelClientOptionsBytes, true));
  tagAudioSettings audio = m_config.AudioSettings().Default();
  audio.codec = 11;
  audio.agcThreshold = 5;
  ASSERT_TRUE(m_editor.SetAudioSettings(-1, &audio, sizeof audio, true));
  const auto timeout = [](CConfigurationData& d, int c) { return static_cast<int>(d.ClientOptions().Get(c)->panel.connectionTimeoutMs); };
  const auto vadShort = [](CConfigurationData& d, int c) { return static_cast<int>(d.ClientOptions().Get(c)->panel.voiceActivityTimeShort); };
  const auto codec = [](CConfigurationData& d, int c) { return static_cast<int>(d.AudioSettings().Get(c)->codec); };
  const auto agc = [](CConfigurationData& d, int c) { return static_cast<int>(d.AudioSettings().Get(c)->agcThreshold); };
  // Client 2 appears on both sides: its timeout of 9999 stays, while its detection time was still
  // the default and moves to 255. Index -1 reads the stored default record itself.
  const Case cases[] = {
      {"default timeout follows", 1, 5000, timeout}, {"own timeout stays", 2, 9999, timeout},
      {"short VAD copy follows", 1, 255, vadShort},  {"default codec follows", 1, 11, codec},
      {"own codec stays", 2, 9, codec},              {"own AGC stays", 2, 7, agc},
      {"default AGC follows", 1, 5, agc},           {"default record stored", -1, 5000, timeout},
      {"a field still at its default follows", 2, 255, vadShort},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(m_config, c.client), c.expected) << c.name;
  // Copies: the fields are packed, and EXPECT_EQ binds references.
  const auto sipVad = +m_config.ClientOptions().Sip(3)->voiceActivityDetectionTimeMs;
  const auto defaultVad = +m_config.ClientOptions().SipDefault().sip.voiceActivityDetectionTimeMs;
  EXPECT_EQ(sipVad, defaultVad) << "SIP clients do not take panel defaults";

  EXPECT_TRUE(Took(ChangeItem::ClientOptions, 1));
  // Client 2 kept its own timeout but took the new detection time, and one changed field is enough
  // to mark its options.
  EXPECT_TRUE(Took(ChangeItem::ClientOptions, 2));
  EXPECT_FALSE(Took(ChangeItem::ClientOptions, 3));
  EXPECT_TRUE(Took(ChangeItem::ClientOptions, -1));
  EXPECT_TRUE(Took(ChangeItem::AudioSettings, -1));
  EXPECT_TRUE(Took(ChangeItem::AudioRestart, 1));
  // The codec of client 2 stayed at 9, so its audio need not be rebuilt, whereas client 1 moved to
  // codec 11 and does need it.
  EXPECT_FALSE(Took(ChangeItem::AudioRestart, 2));
  EXPECT_TRUE(Flag(ClientFlag::Options, 1));
  EXPECT_FALSE(Flag(ClientFlag::Options, 3));

  // A client that follows the default codec but has a rate of its own takes
  // a new default codec only where it runs at that rate: GSM has no 16 kHz.
  tagAudioSettings wideband = *m_config.AudioSettings().Get(2);
  wideband.codec = 11;
  wideband.encodeSampleRateHz = 16000;
  ASSERT_TRUE(m_editor.SetAudioSettings(2, &wideband, sizeof wideband, false));
  // Client 1 follows with codec and rate together and ends at codec 6 with 8000 Hz. Client 2 also
  // has the old default codec 11, but its rate of 16000 is its own; taking the codec alone would
  // leave it with codec 6 at 16000 Hz, so it keeps 11.
  audio.codec = 6;
  audio.encodeSampleRateHz = 8000;
  ASSERT_TRUE(m_editor.SetAudioSettings(-1, &audio, sizeof audio, true));
  EXPECT_EQ(codec(m_config, 1), 6);
  EXPECT_EQ(m_config.AudioSettings().Get(1)->encodeSampleRateHz, 8000);
  EXPECT_EQ(codec(m_config, 2), 11);
  EXPECT_EQ(m_config.AudioSettings().Get(2)->encodeSampleRateHz, 16000);
  EXPECT_EQ(agc(m_config, 2), 7);
}

TEST_F(ClientRecordEditorTest, AudioFieldsSetTheFlagsTheirChangeNeeds) {
  AddClient(4, 10);
  struct Case {
    const char* name;
    void (*edit)(tagAudioSettings&);
    bool restart;
    bool listen;
  };
  // The rows build on each other: each edit starts from the record the previous row left, so its
  // value must differ from what is there, or no change is seen. The automatic bit is toggled for
  // that reason, which changes it whatever it was before.
  const Case cases[] = {
      {"codec", [](tagAudioSettings& a) { a.codec = 10; }, true, false},
      {"jitter automatic bit", [](tagAudioSettings& a) { a.flags ^= kJitterBufferSizeAutomatic; }, true, false},
      {"encryption", [](tagAudioSettings& a) { a.encryptionMethod = kAesFixed256BitKey; }, true, false},
      {"AGC threshold", [](tagAudioSettings& a) { a.agcThreshold = 12; }, false, false},
      {"output gain", [](tagAudioSettings& a) { a.outputLevelGainStep = 3; }, false, true},
      {"input gain", [](tagAudioSettings& a) { a.inputLevelGainStep = 2; }, false, true},
      {"RTP port", [](tagAudioSettings& a) { a.rtpAudioPort = 41000; }, false, false},
      {"reserved byte only", [](tagAudioSettings& a) { a.reserved36[0] = 1; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetChanges();
    tagAudioSettings audio = *m_config.AudioSettings().Get(4);
    c.edit(audio);
    ASSERT_TRUE(m_editor.SetAudioSettings(4, &audio, sizeof audio, false));
    // The reserved byte is stored but is no reason to send the record again. The row is recognised
    // by its name, so renaming it in the table means changing this comparison too.
    const bool resent = std::string(c.name) != "reserved byte only";
    EXPECT_EQ(Flag(ClientFlag::Audio, 4), resent);
    EXPECT_EQ(Took(ChangeItem::AudioSettings, 4), resent);
    EXPECT_EQ(Flag(ClientFlag::AudioRestart, 4), c.restart);
    EXPECT_EQ(Took(ChangeItem::AudioRestart, 4), c.restart);
    EXPECT_EQ(Flag(ClientFlag::ListenSets, 4), c.listen);
    EXPECT_EQ(Took(ChangeItem::ListenSets, 4), c.listen);
    // Expected for the reserved byte as well: the summary mark tells that some audio record was
    // stored, even when the mark of the client itself stays clear.
    EXPECT_TRUE(Took(ChangeItem::SomeAudioSettings, -1));
  }
  // The port set by an earlier row is still there after the last one, so the edits in between did
  // not reset the record.
  EXPECT_EQ(m_config.AudioSettings().Get(4)->rtpAudioPort, 41000);
}

TEST_F(ClientRecordEditorTest, AppliedDefaultSelectorsReplaceOnlyUntouchedBlocks) {
  AddClient(1, 10);
  AddClient(2, 10);
  // A copy of the block the client has now, with count, label and row width changed, so it no
  // longer equals the default that is replaced below.
  auto own = std::make_unique<tagSelectorAssignments>(*m_config.SelectorAssignments().Get(2));
  own->selectorCount = 1;
  own->entries[0].labelId = 10077;
  own->selectorsPerRow = 4;
  ASSERT_TRUE(m_editor.SetSelectorAssignments(2, own.get(), SelectorAssignmentsUsedSize(*own), false));
  ForgetChanges();

  auto defaults = std::make_unique<tagSelectorAssignments>(m_config.SelectorAssignments().Default());
  defaults->selectorCount = 2;
  defaults->entries[0].labelId = 10001;
  defaults->entries[1].labelId = 10002;
  defaults->selectorsPerRow = 8;
  // Client 1 still has the old default block and takes the new one with its count, labels and row
  // width. Client 2 has a block of its own and keeps count 1 and width 4, and so gets no mark.
  ASSERT_TRUE(m_editor.SetSelectorAssignments(-1, defaults.get(), SelectorAssignmentsUsedSize(*defaults), true));
  EXPECT_EQ(m_config.SelectorAssignments().Get(1)->selectorCount, 2);
  EXPECT_EQ(m_config.SelectorAssignments().Get(1)->entries[1].labelId, 10002);
  EXPECT_EQ(m_config.SelectorAssignments().Get(1)->selectorsPerRow, 8);
  EXPECT_EQ(m_config.SelectorAssignments().Get(2)->selectorCount, 1);
  EXPECT_EQ(m_config.SelectorAssignments().Get(2)->selectorsPerRow, 4);
  EXPECT_EQ(m_config.SelectorAssignments().Default().selectorCount, 2);
  EXPECT_TRUE(Took(ChangeItem::SelectorAssignments, 1));
  EXPECT_FALSE(Took(ChangeItem::SelectorAssignments, 2));
  EXPECT_TRUE(Took(ChangeItem::SelectorAssignments, -1));
}

TEST_F(ClientRecordEditorTest, LoginTemplatesCopyRecordsWithoutMarking) {
  AddClient(7, 10);
  AddClient(8, 10);
  // Three recognisable values, one in each kind of record, show afterwards which kinds were copied
  // to client 8. Client 7 is given no link to itself here: copying at login goes by the label of
  // the client that logs in.
  m_config.AudioSettings().Get(7)->codec = 10;
  m_config.ClientOptions().Panel(7)->connectionTimeoutMs = 777;
  m_config.SelectorAssignments().Get(7)->selectorsPerRow = 3;
  EditLabel(8, [](tagLabelInfo& r) { r.audioSettingsTemplate = static_cast<std::int16_t>(ClientId(7)); });
  ForgetChanges();
  EditLabel(8, [](tagLabelInfo& r) { r.clientOptionsTemplate = 12345; });  // names no client
  ForgetChanges();
  // Of the links of client 8 only the audio one names a client. The options link that leads
  // nowhere is passed over without making the call fail, so the codec arrives and the timeout and
  // row width stay as they were.
  ASSERT_TRUE(m_editor.ApplyClientTemplates(8));
  EXPECT_EQ(m_config.AudioSettings().Get(8)->codec, 10);
  EXPECT_NE(m_config.ClientOptions().Panel(8)->connectionTimeoutMs, 777);
  EXPECT_NE(m_config.SelectorAssignments().Get(8)->selectorsPerRow, 3);
  EXPECT_FALSE(Took(ChangeItem::SomeAudioSettings, -1));
  EXPECT_FALSE(m_editor.ApplyClientTemplates(9)) << "no label";
  EXPECT_FALSE(m_editor.ApplyClientTemplates(-1));
}

TEST_F(ClientRecordEditorTest, SipDefaultIsStoredAndSavedWithoutMarks) {
  tagClientOptions sip = m_config.ClientOptions().SipDefault();
  sip.sip.rtpTimeoutSeconds = 42;
  // Although apply is true, no client options are marked as changed; the new default is just
  // stored and a save asked for.
  ASSERT_TRUE(m_editor.SetClientOptions(-2, &sip, sizeof sip, true));
  EXPECT_EQ(test::Value(m_config.ClientOptions().SipDefault().sip.rtpTimeoutSeconds), 42);
  EXPECT_FALSE(Took(ChangeItem::SomeClientOptions, -1));
  EXPECT_TRUE(Tracker().SaveSchedule().IsSavePending());
}

}  // namespace
}  // namespace orun
