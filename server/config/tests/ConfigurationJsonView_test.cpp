// Golden objects of the configuration's JSON view, written by the same
// section writers as the file from the configuration of the file's tests.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <cstring>
#include <string>

#include "server/config/tests/SectionsFixture.h"

namespace orun {
namespace {

using namespace test::sections;

// Both helpers fill a fresh json value and return its text, so nothing carries over between calls
// and the tests compare spelling and member order as well as values. Label also records a failure
// when the writer refuses the label.
class ConfigurationJsonView : public test::SectionsFixture {
 protected:
  // With full false a client comes without its lists: the same kStudioA that shows SELECTORS in a
  // later test has none in the first golden object.
  std::string Label(int label, bool full = true) {
    web::json::value object;
    EXPECT_TRUE(m_config.WriteLabelSection(label, object, full));
    return object.serialize();
  }
  std::string System() {
    web::json::value object;
    m_config.WriteSystemSettings(object);
    return object.serialize();
  }
};

TEST_F(ConfigurationJsonView, LabelsOfEveryKind) {
  // Each json is compared as a whole, so an extra, missing or moved member fails the case. The
  // aliases of unnamed labels are built from their indexes: system 1, channel 3 and label index 7
  // give _d.1.ch.3.key.7_, while label index 0 of a party line gives _pl.0_.
  struct Case {
    int label;
    bool full;
    const char* json;
  };
  const Case cases[] = {
      {kStudioA, false,
       R"({"ID":10005,"ALIAS":"studioa","LABEL_CATEGORY":"ORUN_CLIENT","LABEL_INDEX":3,)"
       R"("LABEL_TYPE":"DSK_DESKTOP_PANEL","DESCRIPTION":"Studio A desk","SELECTOR_NAME":"Studio A",)"
       R"("LAST_CONNECT_TIME":"2016-10-23 14:05","LOGIN_NAME":"studioa","LATCH_DISABLE":"ON"})"},
      {kProducers, true,
       R"({"ID":10010,"ALIAS":"_pl.0_","LABEL_CATEGORY":"ORUN_PARTY_LINE","LABEL_INDEX":0,)"
       R"("SELECTOR_NAME":"Producers","APPEND_DESCRIPTION_TO_MEMBER_SELECTOR_NAME":"ON",)"
       R"("MEMBERS":[{"ID":10005,"ALIAS":"studioa"}]})"},
      {kGroup, true,
       R"({"ID":10020,"ALIAS":"_group.1_","LABEL_CATEGORY":"ORUN_FIXED_GROUP","LABEL_INDEX":1,)"
       R"("MEMBERS":[{"ID":10005,"ALIAS":"studioa"},{"ID":10999,"ALIAS":"Studio B"}],"LATCH_DISABLE":"ON"})"},
      {kRtsIfb, true,
       R"({"ID":10030,"ALIAS":"_t.2.ifb.5_","SYSTEM_TYPE":"TELEX","SYSTEM_INDEX":2,"LABEL_CATEGORY":"TELEX_IFB",)"
       R"("LABEL_INDEX":5,"EXTERNAL_NAME_LONG":"IFB 5",)"
       R"("SELECTOR_ASSIGNMENT_RESTRICTION":"NO_LOCAL_ASSIGNMENT_BY_ADMINISTRATOR"})"},
      {kDelecKey, true,
       R"({"ID":10050,"ALIAS":"_d.1.ch.3.key.7_","SYSTEM_TYPE":"DELEC","SYSTEM_INDEX":1,)"
       R"("LABEL_CATEGORY":"DELEC_CHANNEL_3","LABEL_INDEX":7,)"
       R"("SELECTOR_TEXT_FOREGROUND_COLOR":"0xff00ff00","SELECTOR_TEXT_BACKGROUND_COLOR":"0x00000000"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Label(c.label, c.full), c.json) << c.label;
}

TEST_F(ConfigurationJsonView, PartyLineMembersAreTheClientsWhoseSelectorsNameIt) {
  // Client 3 already has a talk entry for the party line from the fixture. Client 999 is Studio B,
  // label 10999, and becomes the second member with this entry.
  test::AddSelector(m_config, 999, kProducers, kSelectorListen);
  test::AddSelector(m_config, 999, kProducers, kSelectorTalk);  // a second entry: still one member
  EXPECT_NE(Label(kProducers).find(R"("MEMBERS":[{"ID":10005,"ALIAS":"studioa"},{"ID":10999,"ALIAS":"Studio B"}]})"),
            std::string::npos)
      << Label(kProducers);
  EXPECT_EQ(LabelSection(kProducers).find("\nMEMBER "), std::string::npos) << "the file has no member lines";
  // A count of 0 empties a selector list although its entries stay in the block, so entries beyond
  // the count must not make a client a member.
  m_config.SelectorAssignments().Get(3)->selectorCount = 0;
  m_config.SelectorAssignments().Get(999)->selectorCount = 0;
  EXPECT_EQ(Label(kProducers).find("MEMBERS"), std::string::npos) << "no member, no array";
}

TEST_F(ConfigurationJsonView, ClientWithItsOwnSelectorsGainsAndListens) {
  // The listen set belongs to client 3 and its bits are client numbers, so bit 999 comes out as
  // Studio B under BLOCKED_LISTEN.
  m_config.Memberships().Listen(ListenSet::Blocked, 3)->SetBit(999);
  tagSelectorAssignments& block = *m_config.SelectorAssignments().Get(3);
  tagSelectorAssignment listen;
  // Copying entry 1 out first keeps its label and type, a listen on Studio B. The flags are then
  // assigned, not added, so the object shows just the two set here.
  std::memcpy(&listen, static_cast<const void*>(&block.entries[1]), sizeof listen);
  listen.flags = kEntryNoSpeakerDim | kEntryAlwaysOnInvisible;
  listen.SetRxGainStep(-3);
  SetSelectorAssignment(block, 1, listen);
  block.splitScreenPosition = 1;  // no element of its own
  // The spacer goes in at index 2, behind the talk and listen entries. Having no label, it is
  // written with ID -1 and the alias _spacer_, and without a TYPE.
  test::AddSelector(m_config, 3, kNoLabel, kLayoutSpacer);
  const std::string json = Label(kStudioA);
  // Fragments are searched for instead of the whole text, but each one still fixes the order of
  // the members inside it.
  for (const char* part : {
           R"({"ID":10005,"ALIAS":"studioa","LABEL_CATEGORY":"ORUN_CLIENT",)",
           R"("SELECTORS":[{"TYPE":"SELECTOR_TALK","ID":10010,"ALIAS":"_pl.0_","LATCH_DISABLE":"ON","HOTKEY":49},)"
           R"({"TYPE":"SELECTOR_LISTEN","ID":10999,"ALIAS":"Studio B","AUDIO_RX_LEVEL_GAIN_STEP":-3,)"
           R"("SPEAKER_DIM":"ON","ALWAYS_ON_INVISIBLE":"ON"},{"ID":-1,"ALIAS":"_spacer_"}],)"
           R"("SELECTOR_VOLUME_GAIN":[{"ALIAS":"_pl.0_","VOLUME_GAIN":-2}],)"
           R"("FORCED_LISTEN":[{"ALIAS":"Studio B"}],"BLOCKED_LISTEN":[{"ALIAS":"Studio B"}]})",
           R"("HIDE_SELECTOR_LEGENDS":"ON")", R"("DIAL_PAD_BUTTON":"ON")",
       }) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\nin " << json;
  }
  // LABEL_ID is the spelling of the configuration file; the object calls the same value ID.
  for (const char* absent : {"LABEL_ID", "PASSWORD", "PLAY_", "NEARBY_LISTEN", "split"}) {
    EXPECT_EQ(json.find(absent), std::string::npos) << absent << "\nin " << json;
  }
}

TEST_F(ConfigurationJsonView, ClientWithDefaultsShowsWhatTheFileOmits) {
  const std::string json = Label(kStudioB);
  // Every table member is there, the defaults included, and a telephone's
  // list even when it equals the default (only a panel's would be left out).
  for (const char* part : {R"("SELECTOR_ACTIVATION":)", R"("IP_PORT_FOR_SIP_SERVER":5060)", R"("AUDIO_CODEC":)",
                           R"("SELECTORS":[{"ID":-1,"ALIAS":"_spacer_"}])"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\nin " << json;
  }
  // The closing quote lets one search cover every name ending in _LISTEN. It would also match the
  // value SELECTOR_LISTEN, so it relies on this client having only a spacer.
  for (const char* absent : {"SELECTOR_VOLUME_GAIN", "_LISTEN\"", "PASSWORD", "PLAY_"}) {
    EXPECT_EQ(json.find(absent), std::string::npos) << absent << "\nin " << json;
  }
}

TEST_F(ConfigurationJsonView, SystemSettingsKeepEverySwitchAndNoBatteryOrPassword) {
  const std::string json = System();
  // A switch that is off is still written, as OFF. The failback time is text, 3:30, while the
  // sound id is a bare number.
  for (const char* part : {R"("IP_ADDRESS_FOR_PRIMARY_SERVER":"192.168.1.10")", R"("IP_ADDRESS_FOR_SECONDARY_SERVER":"192.168.1.11")",
                           R"("IGNORE_8_CHARACTER_UNICODE_ALPHAS":"OFF")", R"("SIP_DOMAIN_NAME":"example.org")",
                           R"("FAILOVER_AUTOMATIC_FAILBACK_TIME":"3:30")", R"("CLIENT_CONNECT_SOUND_RESOURCE_ID":20)"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\nin " << json;
  }
  for (const char* absent : {"BATTERY_LEVEL_", "PASSWORD"}) {
    EXPECT_EQ(json.find(absent), std::string::npos) << absent << "\nin " << json;
  }
  EXPECT_EQ(json.front(), '{');
}

// A label id that is not in the configuration is reported by the return value. The last check
// shows that a known label still resolves to its name.
TEST_F(ConfigurationJsonView, UnknownLabelFillsNothing) {
  web::json::value object;
  EXPECT_FALSE(m_config.WriteLabelSection(12345, object, true));
  EXPECT_EQ(m_config.GetLabelReference(kStudioA), "studioa");
}

}  // namespace
}  // namespace orun
