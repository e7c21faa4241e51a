// Label bodies of the REST interface applied to the configuration store:
// every form and rule of the keys, the member lists, the marks left for
// the observers, the round trip from the JSON view and random bodies.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <cstring>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/records/RecordFields.h"
#include "common/records/SelectorBlock.h"
#include "platform/LocalTime.h"
#include "server/config/CPartyLineEditor.h"
#include "server/config/tests/LabelBodyFixture.h"

namespace orun {
namespace {

using namespace test;
using Members = LabelBodyMembers;

// Gives the tests below one fixture with public access to the store. The expectations in kCases
// are plain lambdas outside the class, so they cannot reach the fixture's protected members and go
// through these accessors instead. The table test applies one body and asks its lambda about the
// result, the single tests compare fields or snapshots of raw bytes, and the random test uses the
// two helpers below to tell which bytes a body was allowed to change.
class LabelBodyReader : public LabelBodyFixture {
 public:
  CConfigurationData& Store() { return m_config; }
  // The records of every other label.
  std::string LabelBytesOutside(int label) const {
    // The records are joined in slot order and the label is skipped by its id, so a record that is
    // added, dropped or moved elsewhere changes the string as much as an edited field does.
    std::string bytes;
    for (int slot = 0; slot < m_config.RecordCount(); ++slot) {
      const tagLabelInfo* record = m_config.RecordAtSlot(slot);
      if (record->labelId != label) bytes.append(reinterpret_cast<const char*>(record), sizeof *record);
    }
    return bytes;
  }
  // The records `client` takes from `label`: those whose template link of
  // the label names the label itself and of the client names the label.
  unsigned RecordsCopiedFrom(int label, int client) const {
    // Each link is paired with the record it governs, so the result is a mask that can be tested
    // against the leaveOut bits of ClientBytes.
    const struct {
      LabelLink link;
      TemplateRecord record;
    } links[] = {{LabelLink::AudioSettingsTemplate, kAudioRecord},
                 {LabelLink::ClientOptionsTemplate, kOptionsRecord},
                 {LabelLink::SelectorAssignmentsTemplate, kSelectorRecord}};
    unsigned records = 0;
    for (const auto& l : links) {
      // Both start at kNoLabel and are compared with the label itself, so a link that cannot be
      // read or is not set counts as nothing copied.
      std::int16_t own = kNoLabel;
      std::int16_t followed = kNoLabel;
      // Both halves are needed: a label that does not name itself is no template, so a client
      // pointing at it copies nothing.
      if (m_config.GetLabelLink(label, l.link, own) && own == label &&
          m_config.GetLabelLink(client, l.link, followed) && followed == label) {
        records |= l.record;
      }
    }
    return records;
  }
  // The label must exist, since the pointer is dereferenced unchecked. The result refers to the
  // store's own record, so it shows what a body has changed once Apply returns.
  const tagLabelInfo& Label(int label) { return *m_config.GetLabelRecord(label); }
  tagAudioSettings& Audio(int client) { return *m_config.AudioSettings().Get(client); }
  tagPanelClientOptions& Panel(int client) { return *m_config.ClientOptions().Panel(client); }
  tagSipClientOptions& Sip(int client) { return *m_config.ClientOptions().Sip(client); }
  tagSelectorAssignments& Block(int client) { return *m_config.SelectorAssignments().Get(client); }
  // Copies the entry out byte by byte, so the caller holds a snapshot that later bodies do not
  // alter and whose raw bytes it can inspect.
  tagSelectorAssignment Entry(int client, int entry) {
    tagSelectorAssignment e;
    std::memcpy(&e, static_cast<const void*>(&Block(client).entries[entry]), sizeof e);
    return e;
  }
  template <typename Field>
  static std::u16string Wide(const Field& field) {
    // The copy needs a name because the string is built from its buffer; the length bounds the
    // text, so no terminator is relied on.
    const auto copy = CopyWideField(field);
    return std::u16string(copy.text, copy.length);
  }
};

// One row of the table: a body, the label it is applied to, and a predicate over the store
// afterwards. The text in what is printed when the row fails.
struct LabelBodyCase {
  const char* what;
  int label;
  std::string body;
  std::function<bool(LabelBodyReader&)> holds;
};

// GoogleTest builds a new fixture for each row, so rows do not see each other's changes and their
// order has no effect on the results. Values expected to stay, such as codec 10 or the user name
// "bob", are those the fixture's setup left in the store.
const LabelBodyCase kCases[] = {
    {"texts are cut to their fields, never inside a surrogate pair", kStudioA,
     R"({"SELECTOR_NAME":"ABCDEFGHIJKLMNOPQRS\ud83d\ude00","EXTERNAL_NAME_SHORT":"123456789",)"
     R"("DESCRIPTION":"12345678901234567890123456789012345678901234567890XYZ"})",
     [](LabelBodyReader& t) {
       // The pair would be UTF-16 units 20 and 21 of the name; both halves go and 19 letters stay.
       // The short name loses its ninth digit, and the description is cut from 53 characters to
       // 50.
       return t.Wide(t.Label(kStudioA).selectorName) == u"ABCDEFGHIJKLMNOPQRS" &&
              t.Wide(t.Label(kStudioA).externalNameShort) == u"12345678" &&
              t.Wide(t.Label(kStudioA).description).size() == 50;
     }},
    {"colours only as numbers; the other colour stays", kStudioA,
     R"({"SELECTOR_TEXT_FOREGROUND_COLOR":255,"SELECTOR_TEXT_BACKGROUND_COLOR":"0x00000011"})",
     [](LabelBodyReader& t) {
       // Read as a number, the string would give 17, so the 0 shows that it was not taken.
       return t.Label(kStudioA).selectorTextForegroundColor == 255 &&
              t.Label(kStudioA).selectorTextBackgroundColor == 0;
     }},
    {"numbers only as integers", kStudioA, R"({"AUDIO_CODEC":"5","AUDIO_ENCODE_SAMPLE_RATE_IN_HZ":16000.5})",
     [](LabelBodyReader& t) {
       // The codec in quotes leaves 10 in place, and 16000.5 is neither rounded nor cut: the rate
       // still equals that of the default record.
       return t.Audio(3).codec == 10 && t.Audio(3).encodeSampleRateHz == t.Audio(kDefaultRecord).encodeSampleRateHz;
     }},
    {"the output step only as a string", kStudioA, R"({"AUDIO_OUTPUT_LEVEL_GAIN_STEP":"-2"})",
     [](LabelBodyReader& t) { return static_cast<std::int8_t>(t.Audio(3).outputLevelGainStep) == -2; }},
    {"a numeric output step is ignored", kStudioA, R"({"AUDIO_OUTPUT_LEVEL_GAIN_STEP":2})",
     [](LabelBodyReader& t) { return t.Audio(3).outputLevelGainStep == t.Audio(kDefaultRecord).outputLevelGainStep; }},
    {"latitude only with a fraction", kStudioA, R"({"GEO_MAPPING_LATITUDE":48.25,"GEO_MAPPING_LONGITUDE":11})",
     [](LabelBodyReader& t) {
       // 48.25 has an exact binary form, so comparing with == is sound. The longitude 11 is an
       // integer in JSON and is passed over.
       return LoadF64(t.Panel(3).geoMappingLatitude) == 48.25 && LoadF64(t.Panel(3).geoMappingLongitude) == 0.0;
     }},
    {"flags: ON, YES and 1 only", kStudioA,
     R"({"HIDE_DISABLED_SELECTORS":"YES","HIDE_SELECTOR_LEGENDS":"on","DIAL_PAD_BUTTON":"OFF"})",
     [](LabelBodyReader& t) {
       // Starts as true so that the expected false can only come from the store, not from a call
       // that wrote nothing.
       bool dialPad = true;
       t.Store().ClientOptions().GetButtonEnable(3, kDialPadButton, dialPad);
       return t.Panel(3).hideDisabledSelectors == 1 && t.Panel(3).hideSelectorLegends == 0 && !dialPad;
     }},
    {"an RTP port within base + 2049", kStudioA, R"({"IP_PORT_FOR_RTP_AUDIO":32049})",
     [](LabelBodyReader& t) { return t.Audio(3).rtpAudioPort == 32049; }},
    {"an RTP port beyond the range becomes 0", kStudioA, R"({"IP_PORT_FOR_RTP_AUDIO":32050})",
     [](LabelBodyReader& t) { return t.Audio(3).rtpAudioPort == 0; }},
    {"a valid last-connect time", kStudioA, R"({"LAST_CONNECT_TIME":"2021-03-04 05:06"})",
     [](LabelBodyReader& t) {
       // The expected time goes through the same local-time conversion, so the test does not
       // depend on the machine's time zone.
       return t.Store().GetLastConnectTime(3) == CalendarTimeFromLocal(LocalTime{2021, 3, 4, 5, 6});
     }},
    {"a last-connect time that is no date", kStudioA, R"({"LAST_CONNECT_TIME":"2021-13-04 05:06"})",
     [](LabelBodyReader& t) {
       // Month 13 makes the whole text invalid; the time expected here appears nowhere in the
       // body.
       return t.Store().GetLastConnectTime(3) == CalendarTimeFromLocal(LocalTime{2016, 10, 23, 14, 5});
     }},
    {"listen lists add until an element without ALIAS", kStudioA,
     R"({"FORCED_LISTEN":[{"ALIAS":"nobody"},{"ALIAS":"pan5"},{"X":1},{"ALIAS":"cam"}],)"
     R"("NEARBY_LISTEN":{"ALIAS":"cam"}})",
     [](LabelBodyReader& t) {
       // "nobody" is skipped and pan5 (client 5) is added, but the element without ALIAS ends the
       // list before "cam" (client 7). Client 999 is not named in the body, so its bit shows that
       // the list adds to the set and does not replace it. The nearby list is a bare object
       // instead of an array and adds nothing.
       const CBitSet& forced = *t.Store().Memberships().Listen(ListenSet::Forced, 3);
       return forced.TestBit(5) && forced.TestBit(999) && !forced.TestBit(7) &&
              !t.Store().Memberships().Listen(ListenSet::Nearby, 3)->TestBit(7);
     }},
    {"a gain only for a client among the selectors", kStudioA,
     R"({"SELECTOR_VOLUME_GAIN":[{"ALIAS":"Studio B","VOLUME_GAIN":4},{"ALIAS":"pan5","VOLUME_GAIN":5}]})",
     [](LabelBodyReader& t) {
       // The variable still holds 4 when the second gain is fetched, so the 0 for pan5 must have
       // been written by that call.
       std::int16_t gain = 0;
       return t.Store().GetSelectorVolumeGain(3, kStudioB, gain) && gain == 4 &&
              t.Store().GetSelectorVolumeGain(3, kPan5, gain) && gain == 0;
     }},
    {"templates and four-wire by login name; an unknown name changes nothing", kStudioA,
     R"({"AUDIO_SETTINGS_TEMPLATE":"pan5","ASSOCIATED_FOURWIRE":"nobody","OVERSEER_PRIVILEGES":"MASTER_PRIVILEGES"})",
     [](LabelBodyReader& t) {
       // The mask limits the check to the low four bits of the privileges, where this key puts its
       // value.
       return t.Label(kStudioA).audioSettingsTemplate == kPan5 && t.Label(kStudioA).associatedFourwire == kNoLabel &&
              (t.Label(kStudioA).overseerPrivileges & 0x0F) == 1;
     }},
    {"restrictions are set, never cleared", kRtsIfb,
     R"({"SELECTOR_ASSIGNMENT_RESTRICTION":"NO_LOCAL_ASSIGNMENT_BY_USER"})",
     [](LabelBodyReader& t) { return t.Label(kRtsIfb).selectorAssignmentRestriction == 0x0B; }},
    {"APPEND_DESCRIPTION_... is read after PARTY_LINE_OPERATION", kProducers,
     R"({"APPEND_DESCRIPTION_TO_MEMBER_SELECTOR_NAME":"OFF","PARTY_LINE_OPERATION":"ON","LATCH_DISABLE":"ON"})",
     [](LabelBodyReader& t) {
       // In the body the OFF stands before PARTY_LINE_OPERATION and still has the last word, so
       // the reader's own order of keys decides, not the order of the text.
       return !TestFlag(t.Label(kProducers).flagsB, kAppendDescriptionToMemberSelectorName) &&
              TestFlag(t.Label(kProducers).flagsA, kLatchDisable);
     }},
    {"a quoted text without its quotes is taken whole", kCamera, R"({"RTSP_URI":"rtsp://cam/live"})",
     [](LabelBodyReader& t) {
       return NarrowFieldView(t.Store().ClientOptions().Get(7)->rtsp.rtspUri) == "rtsp://cam/live";
     }},
    {"a quoted text ends at its closing quote", kCamera, R"({"RTSP_URI":"\"rtsp://a/b\" tail"})",
     [](LabelBodyReader& t) {
       return NarrowFieldView(t.Store().ClientOptions().Get(7)->rtsp.rtspUri) == "rtsp://a/b";
     }},
    {"SIP texts with a control character are skipped", kStudioB,
     R"({"SIP_TARGET_USER_NAME":"eve\r\nVia: x","SIP_TARGET_SECONDARY_HOST":"\"backup.example.org\""})",
     [](LabelBodyReader& t) {
       // In SIP a line break starts a new header, so a user name holding one must not reach the
       // field; "bob" stays. The host in the same body is still taken, without its quotes.
       return NarrowFieldView(t.Sip(999).targetUserName) == "bob" &&
              NarrowFieldView(t.Sip(999).targetSecondaryHost) == "backup.example.org";
     }},
    {"a dotted address that is none changes nothing", kStudioB,
     R"({"IP_ADDRESS_FOR_SIP_SERVER":"10.0.0.300","IP_ADDRESS_FOR_STUN_SERVER":"10.9.8.7"})",
     [](LabelBodyReader& t) {
       return t.Sip(999).sipServerAddress == 0x0302010A && t.Sip(999).stunServerAddress == 0x0708090A;
     }},
    {"sound names: one readable file of the sound folder", kStudioB,
     R"({"RING_TONE_FILE_NAME":"ring.wav","ANSWER_SOUND_FILE_NAME":"../ring.wav"})",
     [](LabelBodyReader& t) {
       // The fixture's setup writes ring.wav into the sound folder. The second name points to a
       // path outside that folder and leaves its field empty.
       return t.Wide(t.Sip(999).ringToneFileName) == u"ring.wav" && t.Wide(t.Sip(999).answerSoundFileName).empty();
     }},
    {"a sound name that names no file", kStudioB, R"({"RING_TONE_FILE_NAME":"missing.wav"})",
     [](LabelBodyReader& t) { return t.Wide(t.Sip(999).ringToneFileName).empty(); }},
    {"the user name prefix keeps its first character", kStudioB, R"({"INTERNAL_SIP_CLIENT_USER_NAME_PREFIX":"XYZ"})",
     [](LabelBodyReader& t) { return t.Sip(999).internalUserNamePrefix == 'X'; }},
    {"panel keys do not reach a SIP client's options", kStudioB, R"({"HIDE_SELECTOR_LEGENDS":"ON"})",
     [](LabelBodyReader& t) { return t.Sip(999).sipServerAddress == 0x0302010A; }},
    {"activation on another client's disconnect", kStudioB,
     R"({"SELECTOR_ACTIVATION":"ON_OTHER_CLIENT_DISCONNECT,, studioa"})",
     [](LabelBodyReader& t) { return t.Block(999).activationEvent == 1 && t.Block(999).activationLabel == kStudioA; }},
    {"SELECTOR_ACTIVATION decides over ..._ON_CLIENT_DISCONNECT", kStudioB,
     R"({"SELECTOR_ACTIVATION_ON_CLIENT_DISCONNECT":"studioa","SELECTOR_ACTIVATION":"ON_DTMF_TONE_DETECTION"})",
     [](LabelBodyReader& t) { return t.Block(999).activationEvent == 4 && t.Block(999).activationLabel == kNoLabel; }},
    {"an unknown activation is mode 0", kStudioB, R"({"SELECTOR_ACTIVATION":"WHENEVER"})",
     [](LabelBodyReader& t) { return t.Block(999).activationEvent == 0 && t.Block(999).activationLabel == kNoLabel; }},
    {"passwords are not read here", kStudioA, R"({"LOGIN_PASSWORD":"new"})",
     [](LabelBodyReader& t) { return t.Wide(t.Store().Credentials().Get(3)->loginPassword) == u"pw"; }},
};

// The parameter is an index into kCases, so the number at the end of a failing test's name is the
// row's position in the table.
class LabelBodyKeys : public LabelBodyReader, public testing::WithParamInterface<std::size_t> {};

TEST_P(LabelBodyKeys, AppliesEachKeyInItsFormOnly) {
  const LabelBodyCase& c = kCases[GetParam()];
  // Has to be set before the body is applied, because the RTP port is checked against it: 30000 +
  // 2049 = 32049 is kept and 32050 becomes 0.
  m_config.System().Options().rtpAudioPortBase = 30000;
  // Values that are ignored still give Done; only the predicate tells whether a key was taken.
  // EXPECT lets the predicate run even if the result is wrong.
  EXPECT_EQ(Apply(c.label, c.body), LabelBodyResult::Done) << c.what;
  EXPECT_TRUE(c.holds(*this)) << c.what;
}

// Range leaves out its end, so the indexes run from 0 to the last row, and a row added to the
// table is run without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, LabelBodyKeys, testing::Range<std::size_t>(0, std::size(kCases)));

// Of the eight elements three become entries. The split-screen marker only sets a position, the id
// without a label and the unknown type are skipped, and the element without ID ends the list, so
// the one after it is not read. An ID may be a number or a string, and it decides over an ALIAS
// that does not fit.
TEST_F(LabelBodyReader, ReadsSelectorElementsIntoTenByteEntries) {
  // Cleared so that the 1 expected below must come from the marker, which stands after one stored
  // entry.
  Block(3).splitScreenPosition = 0;
  ASSERT_EQ(Apply(kStudioA, R"({"SELECTORS":[)"
                            R"({"TYPE":"SELECTOR_LISTEN","ID":10999,"ALIAS":"x","HOTKEY":8191,)"
                            R"("AUDIO_RX_LEVEL_GAIN_STEP":-3,"SPEAKER_DIM":"OFF","IFB_DESTINATION":1},)"
                            R"({"ID":-1,"ALIAS":"_split.screen_"},{"ID":-1,"ALIAS":"_call.notification_"},)"
                            R"({"ID":"10005","ALIAS":"studioa"},{"ID":12345,"ALIAS":"no label"},)"
                            R"({"ID":10005,"ALIAS":"studioa","TYPE":"SELECTOR_WHATEVER"},)"
                            R"({"ALIAS":"ends here"},{"ID":10010,"ALIAS":"_pl.0_"}]})"),
            LabelBodyResult::Done);
  // ASSERT, because the checks below read entries 0 to 2 and mean nothing if fewer were written.
  ASSERT_EQ(Block(3).selectorCount, 3);
  EXPECT_EQ(Block(3).splitScreenPosition, 1);
  const tagSelectorAssignment first = Entry(3, 0);
  EXPECT_EQ(first.labelId, kStudioB);
  EXPECT_EQ(first.type, kSelectorListen);
  // The flags come from both directions: "OFF" for the speaker dim sets the bit that means no
  // dimming, and a plain number 1 counts as ON.
  EXPECT_EQ(first.flags, kEntryNoSpeakerDim | kEntryIfbDestination);
  // Checks the packed form itself. The hot key 8191 is 0x1FFF, thirteen one bits, of which the
  // field keeps eleven: 0xFF and 0x07. The gain -3 is 0xFD as a byte and keeps its low half, so
  // the upper half of byte 6 must be zero.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&first);
  EXPECT_EQ(bytes[4], 0xFF);  // hot key bits 0..7
  EXPECT_EQ(bytes[5], 0x07);  // hot key bits 8..10
  EXPECT_EQ(bytes[6], 0x0D);  // -3 in four bits
  EXPECT_EQ(bytes[7] | bytes[8] | bytes[9], 0);
  EXPECT_EQ(Entry(3, 1).labelId, kNoLabel);
  EXPECT_EQ(Entry(3, 1).type, kLayoutCallNotification);
  EXPECT_EQ(Entry(3, 2).labelId, kStudioA);
  // The element gave no TYPE, so talk and listen is the default.
  EXPECT_EQ(Entry(3, 2).type, kSelectorTalkListen);

  std::string many = R"({"SELECTORS":[)";
  // The bound is inclusive, so the list holds one spacer more than a client can store; the surplus
  // is dropped and the result is still Done.
  for (int i = 0; i <= kMaxSelectors; ++i) many += std::string(i ? "," : "") + R"({"ID":-1,"ALIAS":"_spacer_"})";
  ASSERT_EQ(Apply(kStudioA, many + "]}"), LabelBodyResult::Done);
  EXPECT_EQ(Block(3).selectorCount, kMaxSelectors);
}

TEST_F(LabelBodyReader, ClientKeysOnAnotherLabelLeaveTheClientOfItsNumberAlone) {
  // The party line's number is 5, the same as pan5's client number. A reader that used the number
  // without looking at the label's kind would write into this client.
  const std::string before = ClientBytes(5);
  ASSERT_EQ(Apply(kPartyLine5, R"({"AUDIO_CODEC":9,"HIDE_SELECTOR_LEGENDS":"ON","SELECTORS":[],)"
                               R"("FORCED_LISTEN":[{"ALIAS":"studioa"}],"LATCH_DISABLE":"ON"})"),
            LabelBodyResult::Done);
  EXPECT_EQ(ClientBytes(5), before);
  // Shows that the body was applied and that only the client keys were passed over.
  EXPECT_TRUE(TestFlag(Label(kPartyLine5).flagsA, kLatchDisable));
}

TEST_F(LabelBodyReader, PartyLineMembersKeepTheirTypeUnlessTheBodyGivesOne) {
  CPartyLineEditor editor(m_config);
  // Pins the starting point, because the test relies on client 5 being listen-only and on client 3
  // being a member.
  ASSERT_EQ(editor.GetPartyLineMembers(kProducers).members,
            (std::vector<PartyLineMember>{{3, kSelectorTalk}, {5, kSelectorListen}}));
  // Client 5 by its index keeps listening; client 3 leaves; 999 joins with
  // the type given, once although listed twice.
  ASSERT_EQ(Apply(kProducers,
                  R"({"MEMBERS":[{"ID":5},{"ID":10999,"SELECTOR_TYPE":"TALK"},{"ID":10999},)"
                  R"({"ID":"3"},{"ID":10010},{"ID":-1}]})",
                  Members::PartyLine),
            LabelBodyResult::Done);
  // The second 10999 neither adds an entry nor resets TALK. The id "3" is a string and does not
  // count here, unlike in SELECTORS, so client 3 leaves; 10010 and -1 give no member.
  EXPECT_EQ(editor.GetPartyLineMembers(kProducers).members,
            (std::vector<PartyLineMember>{{5, kSelectorListen}, {999, kSelectorTalk}}));
  ASSERT_EQ(Apply(kProducers, R"({"MEMBERS":[{"ID":7,"SELECTOR_TYPE":"LOUDLY"}]})", Members::PartyLine),
            LabelBodyResult::Done);
  // The list replaces the membership, so 5 and 999 are gone, and an unknown type falls back to
  // talk and listen for a new member.
  EXPECT_EQ(editor.GetPartyLineMembers(kProducers).members, (std::vector<PartyLineMember>{{7, kSelectorTalkListen}}));
  // Through another resource MEMBERS is not read.
  ASSERT_EQ(Apply(kProducers, R"({"MEMBERS":[]})"), LabelBodyResult::Done);
  // Had the empty list been read, it would have removed client 7.
  EXPECT_EQ(editor.GetPartyLineMembers(kProducers).members.size(), 1u);
}

TEST_F(LabelBodyReader, FixedGroupMembersBecomeExactlyTheClientsListed) {
  ASSERT_EQ(Apply(kGroup, R"({"MEMBERS":[{"ID":10006},{"ID":7},{"ID":-1},{"ID":"3"},{"ID":29999},{"ID":10010}]})",
                  Members::FixedGroup),
            LabelBodyResult::Done);
  // A reference into the store, so the last check of this test sees the state after the later
  // calls too.
  const CBitSet& members = *m_config.Memberships().FixedGroup(1);
  // Goes through every client number, so a bit set by a wrongly read element is found wherever it
  // lands. Label id 10006 and index 7 name clients 5 and 7; the string "3" and the other ids add
  // none.
  for (int client = 0; client < kMaxClients; ++client) {
    EXPECT_EQ(members.TestBit(static_cast<std::uint16_t>(client)), client == 5 || client == 7) << client;
  }
  const web::json::value none = web::json::value::parse(R"({"LATCH_DISABLE":"ON"})");
  // The last argument says whether MEMBERS is required. Without the key the call fails or does
  // nothing, and in both cases the group keeps its members.
  EXPECT_EQ(m_reader.ReadFixedGroupMembers(kGroup, none, true), LabelBodyResult::JsonError);
  EXPECT_EQ(m_reader.ReadFixedGroupMembers(kGroup, none, false), LabelBodyResult::Done);
  EXPECT_TRUE(members.TestBit(5));
}

TEST_F(LabelBodyReader, FindsClientsByTheirWholeLoginName) {
  int label = 0;
  EXPECT_TRUE(m_reader.FindClientByLoginName("Studio B", label));
  EXPECT_EQ(label, kStudioB);
  // A difference in case, a mere prefix and a party line's name must all fail. A failed search
  // also overwrites the label found before with kNoLabel.
  for (const char* name : {"studio b", "Studio", "", "_pl.0_"}) {
    EXPECT_FALSE(m_reader.FindClientByLoginName(name, label)) << name;
    EXPECT_EQ(label, kNoLabel);
  }
}

TEST_F(LabelBodyReader, MarksEveryFamilyItChangedAndAsksForASave) {
  constexpr int kSlot = kObserverFailover;
  CConfigurationChangeTracker& tracker = m_config.ChangeTracker();
  m_config.SetLoaded(true);
  // The slot is started and the pending save taken only now, after the setup has made its own
  // edits, so that what is seen below comes from the body alone.
  ASSERT_TRUE(tracker.StartObserver(kSlot));
  (void)tracker.SaveSchedule().TakePendingSave();
  ASSERT_EQ(Apply(kStudioA, R"({"DESCRIPTION":"new","AUDIO_CODEC":9,"HIDE_SELECTOR_LEGENDS":"OFF",)"
                            R"("FORCED_LISTEN":[{"ALIAS":"pan5"}],"LAST_CONNECT_TIME":"2022-01-02 03:04"})"),
            LabelBodyResult::Done);
  EXPECT_TRUE(tracker.SaveSchedule().IsSavePending());
  // The index depends on the item: the offset from kFirstLabelId for labels, the client number for
  // client records, -1 for SomeLabel.
  struct Mark {
    ChangeItem item;
    int index;
    bool expected;
  };
  // The rows that expect false matter as much as the others: families of client 3 that the body
  // did not touch, and pan5, which is only named in the listen list and must not be marked itself.
  const Mark marks[] = {
      {ChangeItem::Label, kStudioA - kFirstLabelId, true},
      {ChangeItem::SomeLabel, -1, true},
      {ChangeItem::AudioSettings, 3, true},
      {ChangeItem::ClientOptions, 3, true},
      {ChangeItem::ListenSets, 3, true},
      {ChangeItem::LastConnectTime, 3, true},
      {ChangeItem::SelectorAssignments, 3, false},
      {ChangeItem::SelectorVolumeGains, 3, false},
      {ChangeItem::FixedGroup, 1, false},
      {ChangeItem::AudioSettings, 5, false},
      {ChangeItem::Label, kPan5 - kFirstLabelId, false},
  };
  for (const Mark& m : marks) {
    EXPECT_EQ(tracker.Test(kSlot, m.item, m.index), m.expected) << static_cast<int>(m.item) << " " << m.index;
  }
  // These per-client flags are kept apart from the observer's marks and have to be set as well.
  EXPECT_TRUE(m_config.TestAndClearAudioSettingsChanged(3));
  EXPECT_TRUE(m_config.TestAndClearClientOptionsChanged(3));
  EXPECT_FALSE(m_config.TestAndClearSelectorAssignmentsChanged(3));
}

TEST_F(LabelBodyReader, AnyBodyButAnObjectIsAJsonError) {
  const std::string before = StoreBytes();
  for (const char* body : {"[]", "1", "\"ON\"", "null"}) {
    EXPECT_EQ(Apply(kStudioA, body), LabelBodyResult::JsonError) << body;
  }
  // Compares the whole store, because a refused body must not leave part of its work behind.
  EXPECT_EQ(StoreBytes(), before);
}

TEST_F(LabelBodyReader, TheViewSentBackChangesNothing) {
  // A panel with a call-notification entry without hot key, gains and
  // listens; a SIP client and an RTSP source with their settings; a party
  // line with a listen-only member; a fixed group.
  AddSelector(m_config, 3, kNoLabel, kLayoutCallNotification);
  // The hot key 0x141 needs nine bits, so both bytes that hold it take part in the round trip.
  // Studio B has to be among the selectors, or its gain set below would be dropped on the way
  // back.
  AddSelector(m_config, 3, kStudioB, kSelectorTalkListen, kEntryIsoDestination | kEntryAlwaysOnVisible, 0x141);
  m_config.GetSelectorVolumeGainsRecord(3)->count = 2;
  m_config.GetSelectorVolumeGainsRecord(3)->entries[1] = {static_cast<std::int16_t>(kStudioB), 3};
  m_config.Memberships().Listen(ListenSet::Nearby, 3)->SetBit(5);
  m_config.SetLastConnectTime(999, CalendarTimeFromLocal(LocalTime{2024, 5, 6, 7, 8}));
  tagSipClientOptions& sip = Sip(999);
  sip.sipServerPort = 5070;
  // An address whose four octets differ, so that a swapped byte order in the view or the reader
  // would show.
  sip.stunServerAddress = 0x01020304;
  sip.stunServerPort = 3479;
  SetNarrowField(sip.autoDialSequence, "12#");
  SetWideField(sip.ringToneFileName, "ring.wav");
  sip.internalUserNamePrefix = 'i';
  // The view has to write this label in a form the reader can find again, since the body names the
  // client by its login name.
  Block(999).activationEvent = kOnOtherClientDisconnect;
  Block(999).activationLabel = kStudioA;
  tagRtspClientOptions& rtsp = m_config.ClientOptions().Get(7)->rtsp;
  rtsp.streamingMethod = kRtspAndRtpOverHttp;
  rtsp.rtspOverHttpPort = 8081;
  m_config.ClientOptions().SetRtspUri(7, "rtsp://cam.example.org/live");
  m_config.SetDescription(kProducers, "Producers' line");
  // A value with a fraction, because the reader ignores a latitude sent as an integer; 48.125 is
  // exact in binary and survives the text form.
  StoreF64(Panel(3).geoMappingLatitude, 48.125);
  m_config.System().Options().rtpAudioPortBase = 30000;
  // Must lie between the base and base + 2049, or reading it back would turn it into 0.
  Audio(3).rtpAudioPort = 30002;
  // The first colour is above the largest signed 32-bit number, so it comes back intact only if it
  // is handled as unsigned throughout.
  m_config.SetSelectorTextColors(kStudioA, 0xFF102030, 0x00405060);

  // Taken once for all labels, since no body may change anything. A difference left by one label
  // therefore also fails the labels after it; the first failure is the one to look at.
  const std::string before = StoreBytes();
  // Each label goes with the member list its own resource would read; with None, the MEMBERS of a
  // party line or group would be skipped and not tested.
  const struct {
    int label;
    Members members;
  } labels[] = {{kStudioA, Members::None}, {kStudioB, Members::None},        {kCamera, Members::None},
                {kPan5, Members::None},    {kProducers, Members::PartyLine}, {kGroup, Members::FixedGroup},
                {kRtsIfb, Members::None},  {kDelecKey, Members::None}};
  for (const auto& l : labels) {
    const web::json::value view = View(l.label);
    EXPECT_EQ(ApplyValue(l.label, view, l.members), LabelBodyResult::Done) << l.label;
    EXPECT_EQ(StoreBytes(), before) << l.label << " " << view.serialize();
  }
}

// A template client hands what a body changes on to the clients that follow
// it, as a console's whole record would; what they do not copy stays.
TEST_F(LabelBodyReader, ABodyOnATemplateClientReachesOnlyWhatItsFollowersCopy) {
  // A label becomes a template by naming itself; without this link the camera's link to studioA
  // would have no effect.
  ASSERT_TRUE(m_config.SetLabelLink(kStudioA, LabelLink::AudioSettingsTemplate, kStudioA));
  ASSERT_TRUE(m_config.SetLabelLink(kCamera, LabelLink::AudioSettingsTemplate, kStudioA));
  // Pan5 names studioA for its options, but studioA is no options template.
  ASSERT_TRUE(m_config.SetLabelLink(kPan5, LabelLink::ClientOptionsTemplate, kStudioA));
  // Leaves out the audio record, which is expected to change, so the rest can be compared byte for
  // byte.
  const std::string cameraRest = ClientBytes(7, kAudioRecord);
  const std::string pan5 = ClientBytes(5);
  // Must differ from the present codec, or the checks would pass without any change: a client with
  // 10 gets 11, and one with another codec gets 10.
  const std::uint8_t codec = Audio(3).codec == 10 ? 11 : 10;  // Opus runs at any rate

  EXPECT_EQ(Apply(kStudioA, R"({"AUDIO_CODEC":)" + std::to_string(codec) + R"(,"HIDE_SELECTOR_LEGENDS":"ON"})"),
            LabelBodyResult::Done);
  EXPECT_EQ(Audio(3).codec, codec);
  EXPECT_EQ(Panel(3).hideSelectorLegends, 1);
  EXPECT_EQ(Audio(7).codec, codec);
  EXPECT_EQ(ClientBytes(7, kAudioRecord), cameraRest);
  // The body changed studioA's options, but studioA does not name itself as their template, so
  // pan5 keeps its own.
  EXPECT_EQ(ClientBytes(5), pan5);
}

// Random keys of the table, random JSON types and nesting: no crash, -1 or
// 20, and nothing changes but the records of the label the body belongs to
// and those its template followers copy from it.
class RandomLabelBodies : public LabelBodyReader, public testing::WithParamInterface<unsigned> {
 protected:
  static constexpr int kOtherClients[] = {3, 5, 7, 999};
  // Taking one bit out of this mask leaves that record in ClientBytes: 7 without kAudioRecord is
  // 6, which leaves out options and selectors and keeps audio.
  static constexpr unsigned kAllTemplateRecords = kAudioRecord | kOptionsRecord | kSelectorRecord;
  // A client's bytes piece by piece: each template record with the records
  // no template copies, then those alone (0).
  static constexpr unsigned kRecordPieces[] = {kAudioRecord, kOptionsRecord, kSelectorRecord, 0};
  void ApplyRandomBodies(unsigned seed);
};

// The seed alone fixes every body. Raw generator output is used because the standard defines it
// exactly, while its distributions differ between libraries. Changing the key or text tables, or
// the order or number of draws, makes a kept seed replay other bodies and lose its purpose.
void RandomLabelBodies::ApplyRandomBodies(unsigned seed) {
  static const char* const kKeys[] = {
      "SELECTOR_NAME", "DESCRIPTION", "AUDIO_CODEC", "HIDE_SELECTOR_LEGENDS", "LATCH_DISABLE", "SELECTORS",
      "MEMBERS", "SELECTOR_VOLUME_GAIN", "SELECTOR_ACTIVATION", "FORCED_LISTEN", "BLOCKED_LISTEN",
      "IP_PORT_FOR_RTP_AUDIO", "RTSP_URI", "SIP_TARGET_USER_NAME", "IP_ADDRESS_FOR_SIP_SERVER",
      "RING_TONE_FILE_NAME", "LAST_CONNECT_TIME", "GEO_MAPPING_LATITUDE", "SELECTOR_TEXT_FOREGROUND_COLOR",
      "AUDIO_SETTINGS_TEMPLATE", "ID", "ALIAS", "TYPE", "HOTKEY", "VOLUME_GAIN", "UNKNOWN_KEY"};
  static const char* const kTexts[] = {
      "", "ON", "studioa", "pan5", "_spacer_", "_split.screen_", "\"q\"uoted", "10.0.0.1", "2020-01-01 00:00",
      "ON_OTHER_CLIENT_DISCONNECT, cam", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", "../ring.wav"};
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::function<web::json::value(int)> make = [&](int depth) -> web::json::value {
    // Below depth 2 only the five plain values can be drawn, which ends the recursion: values
    // start at depth 1, so containers nest at most two deep inside the body.
    switch (pick(depth > 2 ? 5 : 7)) {
      case 0:
        // Moves a 32-bit draw down by 2^31, so that negative numbers are as likely as positive
        // ones.
        return web::json::value::number(
            static_cast<std::int64_t>(static_cast<std::int64_t>(random()) - (std::int64_t{1} << 31)));
      case 1:
        return web::json::value::number(static_cast<double>(random()) / 1000.0);
      case 2:
        return web::json::value::string(kTexts[pick(std::size(kTexts))]);
      case 3:
        return web::json::value::boolean(pick(2) == 1);
      case 4:
        return web::json::value::null();
      case 5: {
        web::json::value array = web::json::value::array();
        // Assigning to the index one past the end makes the array grow by one element.
        for (int i = pick(6); i > 0; --i) array[array.size()] = make(depth + 1);
        return array;
      }
      default: {
        // With true the object keeps its keys in the order of insertion instead of sorting them,
        // so the order of keys varies as well.
        web::json::value object = web::json::value::object(true);
        // A key drawn twice overwrites the earlier value, so the object can end up with fewer
        // members than were drawn.
        for (int i = pick(6); i > 0; --i) object[kKeys[pick(std::size(kKeys))]] = make(depth + 1);
        return object;
      }
    }
  };
  const int targets[] = {kStudioA, kStudioB, kCamera, kProducers, kGroup, kRtsIfb};
  const Members lists[] = {Members::None, Members::PartyLine, Members::FixedGroup};
  // The store is not reset between rounds, so links and selectors left by one body shape the next,
  // and a failure is replayed only by running all rounds before it.
  for (int round = 0; round < 300; ++round) {
    const int target = targets[pick(std::size(targets))];
    const tagLabelInfo& record = Label(target);
    // Worked out before the body is applied; -1 matches no client, so for a party line or group
    // every client is checked.
    const int ownClient =
        record.labelCategory == kKindClient && record.systemType == kSystemLocal ? record.labelIndex : -1;
    const std::string labels = LabelBytesOutside(target);
    std::vector<std::string> clients;
    for (const int other : kOtherClients) {
      for (const unsigned piece : kRecordPieces) clients.push_back(ClientBytes(other, kAllTemplateRecords & ~piece));
    }
    web::json::value body = web::json::value::object(true);
    for (int i = pick(8); i > 0; --i) body[kKeys[pick(std::size(kKeys))]] = make(1);
    // Members change the clients of a party line; through other resources
    // the body stays on its own label.
    const Members members = record.labelCategory == kKindPartyLine ? Members::None : lists[pick(3)];
    // JsonError is a valid outcome, and the comparisons below run for it too.
    const LabelBodyResult result = ApplyValue(target, body, members);
    ASSERT_TRUE(result == LabelBodyResult::Done || result == LabelBodyResult::JsonError)
        << "seed " << seed << " " << body.serialize();
    const std::string what = "seed " + std::to_string(seed) + " label " + std::to_string(target) + " " + body.serialize();
    ASSERT_EQ(LabelBytesOutside(target), labels) << what;
    // The template links as the body left them decide what followers copied.
    auto before = clients.begin();
    for (const int other : kOtherClients) {
      // Asked after the body was applied, because the body itself can set a template link.
      const unsigned copied = RecordsCopiedFrom(target, other);
      for (const unsigned piece : kRecordPieces) {
        // The label's own client may change freely. For the others only the pieces they copy are
        // skipped; piece 0 has no bit in common with the mask, so the records no template hands on
        // are compared each time.
        if (other != ownClient && !(piece & copied)) {
          ASSERT_EQ(ClientBytes(other, kAllTemplateRecords & ~piece), *before) << what;
        }
        // Outside the condition, because the snapshots were stored in this same order of clients
        // and pieces and a skipped piece must still be stepped over.
        ++before;
      }
    }
  }
}

// ORUN_TEST_SEED replays a failure's seed.
TEST_F(RandomLabelBodies, ChangeOnlyTheirOwnLabelAndItsFollowers) {
  // This test has no parameter, so the seed comes from the environment or a fresh random draw, not
  // from GetParam. Each failure message prints the seed to set; text that is no number is read as
  // seed 0.
  const char* replay = std::getenv("ORUN_TEST_SEED");
  ApplyRandomBodies(replay ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device{}());
}

// Seeds that once failed, replayed on every run.
TEST_P(RandomLabelBodies, OfAKeptSeedChangeOnlyTheirOwnLabelAndItsFollowers) { ApplyRandomBodies(GetParam()); }

// Add the seed of a new failure here once its cause is known, with a note of what it showed.
INSTANTIATE_TEST_SUITE_P(KeptSeeds, RandomLabelBodies,
                         testing::Values(3143127563u  // a body on a template client reached its follower
                                         ));

}  // namespace
}  // namespace orun
