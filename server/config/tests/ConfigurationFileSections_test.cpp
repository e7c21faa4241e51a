// Golden text of every section of SystemConfiguration.txt, written from a
// small configuration that holds one label of every kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/File.h"
#include "server/config/CConfigurationDataFile.h"
#include "server/config/CLabelReferences.h"
#include "server/config/CLabelSectionWriter.h"
#include "server/config/CSystemSectionsWriter.h"
#include "server/config/tests/ConfigurationFileTestSupport.h"
#include "server/config/tests/SectionsFixture.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::KeyLine;
using test::RenderText;
using test::Section;

using namespace test::sections;

// Compares the text that the section writers produce from one small configuration with golden
// strings, key by key and in order. The fixture supplies the configuration, the system and label
// writers and the label references; RenderText and LabelSection turn a section into a string, and
// Section and KeyLine build the expected one. A test that needs another state edits m_config
// before it renders, and one that adds a label refreshes the references as well. Most tests look
// at a section by itself, while the last one writes the real file and checks its encoding and the
// order of its sections.
class ConfigurationFileSections : public test::SectionsFixture {};

TEST_F(ConfigurationFileSections, FileInformation) {
  // A configuration never edited has no time of last change and no lineage; an edited one carries both.
  m_config.SetLastChangeMs(0);
  // A value of 0 stands for "not set", and the writer then leaves the line out instead of writing
  // a zero.
  m_config.SetLineage(0);
  // The expected text is spelled out here instead of being built with Section and KeyLine, so the
  // padding before the equals sign and the blank lines around the keys are checked independently
  // of those helpers.
  EXPECT_EQ(RenderText([&](IConfigurationSink& s) { m_system.WriteFileInformation(s); }),
            "[FILE_INFORMATION]\r\n\r\nFILE_VERSION                                      = 5\r\n\r\n\r\n");
  // The time is written as a decimal number. The lineage is written as 16 lower-case hexadecimal
  // digits without 0x, and its leading zeros are kept: 0x00c0ffee12345678 becomes
  // 00c0ffee12345678.
  m_config.SetLastChangeMs(1797487907134);
  m_config.SetLineage(0x00c0ffee12345678);
  EXPECT_EQ(RenderText([&](IConfigurationSink& s) { m_system.WriteFileInformation(s); }),
            "[FILE_INFORMATION]\r\n\r\nFILE_VERSION                                      = 5\r\n"
            "LAST_CHANGE_TIME                                  = 1797487907134\r\n"
            "CONFIGURATION_LINEAGE                             = 00c0ffee12345678\r\n\r\n\r\n");
}

TEST_F(ConfigurationFileSections, SystemSettings) {
  // The whole section is one string, so a key that is moved, added or dropped fails the test just
  // as a wrong value does. Ports and colours that are 0 are still written, unlike the time and
  // lineage in the file information.
  const std::string expected = Section(
      "SYSTEM_SETTINGS",
      KeyLine("SYSTEM_ADMINISTRATOR_LOGIN_NAME", "\"admin\"") +
          KeyLine("SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD", "\" \"") +
          KeyLine("AUDIO_MIX_SAMPLE_RATE_IN_HZ", "32000") +
          KeyLine("IP_ADDRESS_FOR_PRIMARY_SERVER", "192.168.1.10") +
          KeyLine("IP_PORT_FOR_PRIMARY_SERVER_DATA", "1000") + KeyLine("IP_PORT_FOR_PRIMARY_SERVER_AUDIO", "1000") +
          KeyLine("IP_PORT_FOR_PRIMARY_SERVER_SIP", "5060") + KeyLine("IP_PORT_FOR_RTP_AUDIO_BASE", "0") +
          KeyLine("IP_ADDRESS_FOR_SECONDARY_SERVER", "192.168.1.11") +
          KeyLine("IP_PORT_FOR_SECONDARY_SERVER_DATA", "1100") + KeyLine("IP_PORT_FOR_FAILOVER_DATA", "1001") +
          KeyLine("IGNORE_8_CHARACTER_UNICODE_ALPHAS", "OFF") +
          KeyLine("IP_ADDRESS_FOR_DELEC_ORATIS_2", "10.0.0.2") + KeyLine("IP_PORT_FOR_DELEC_ORATIS_DATA_2", "6551") +
          KeyLine("IP_PORT_FOR_LUMICAST_RTSP", "8554") +
          KeyLine("IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP", "8080") +
          KeyLine("IP_PORT_FOR_WEB_SERVER_HTTP", "0") + KeyLine("IP_PORT_FOR_WEB_SERVER_HTTPS", "0") +
          KeyLine("VOICE_ACTIVITY_INDICATION_TEXT_COLOR", "0x00000000") +
          KeyLine("VOICE_ACTIVITY_INDICATION_BACKGROUND_COLOR", "0x00000000") +
          KeyLine("AUDIO_OUTPUT_LEVEL_GAIN_STEP", "0") + KeyLine("SIP_DOMAIN_NAME", "example.org") +
          KeyLine("SIP_DOMAIN_AUTHENTICATION", "ON") +
          KeyLine("SIP_REGISTRATION_EXPIRATION_DELAY_TIME_IN_SECONDS", "5") +
          KeyLine("FAILOVER_ACTIVATION_DELAY", "0") + KeyLine("FAILOVER_AUTOMATIC_FAILBACK_TYPE", "Fixed") +
          KeyLine("FAILOVER_AUTOMATIC_FAILBACK_TIME", "3:30") +
          KeyLine("CONFIGURATION_ARCHIVE_INTERVAL_TIME_IN_HOURS", "24") +
          KeyLine("BATTERY_LEVEL_MESSAGE_10_PERCENT", "ON") +
          KeyLine("ALLOW_ASSIGNMENT_OF_SELECTOR_FOR_SELF", "OFF"));
  EXPECT_EQ(RenderText([&](IConfigurationSink& s) { m_system.WriteSystemSettings(s); }), expected);
}

TEST_F(ConfigurationFileSections, ExternalSystemsNameEveryKnownSystem) {
  // The section name is the system's name between tildes, which sets it apart from label sections.
  // TELEX system 2, to which one of the fixture's labels belongs, has no section here; the label's
  // own section carries that system's type and index.
  const std::string expected =
      Section("~RTS Main~", KeyLine("SYSTEM_TYPE", "TELEX") + KeyLine("SYSTEM_INDEX", "0") +
                                KeyLine("SYSTEM_NAME", "\"RTS Main\"")) +
      Section("~Here~", KeyLine("SYSTEM_TYPE", "PELLITON") + KeyLine("SYSTEM_INDEX", "0") +
                            KeyLine("SYSTEM_NAME", "\"Here\"")) +
      Section("~Delec One~", KeyLine("SYSTEM_TYPE", "DELEC") + KeyLine("SYSTEM_INDEX", "1") +
                                 KeyLine("SYSTEM_NAME", "\"Delec One\""));
  EXPECT_EQ(RenderText([&](IConfigurationSink& s) { m_system.WriteExternalSystems(s); }), expected);
}

TEST_F(ConfigurationFileSections, UserInterfaceSettings) {
  // Slot 2 holds the logo. The other picture slots are left alone, and the expected text has no
  // line for them: a picture without a name is omitted, not written as empty.
  SetWideField(m_config.System().UserInterface().files[2].fileName, "logo.png");
  // Colours are written as eight hexadecimal digits with the alpha byte first. A colour of 0 is
  // written as 0x00000000 and not left out. The key names belong to the file format and are
  // compared letter by letter.
  const std::string expected = Section(
      "USER_INTERFACE_SETTINGS",
      KeyLine("UI_TOP_BORDER_BACKGROUND_COLOR", "0xff400000") +
          KeyLine("UI_BOTTOM_BORDER_BACKGROUND_COLOR", "0xff400000") +
          KeyLine("UI_SELECTOR_WINDOW_BACKGROUND_COLOR", "0x00000000") +
          KeyLine("UI_SELECTOR_NORMAL_TEXT_FOREGROUND_COLOR", "0xff000000") +
          KeyLine("UI_SELECTOR_NORMAL_TEXT_BACKGROUND_COLOR", "0x00000000") +
          KeyLine("UI_SELECTOR_ILLUMINATED_TEXT_FOREGROUND_COLOR", "0xff000000") +
          KeyLine("UI_SELECTOR_ILLUMINATED_TEXT_BACKGROUND_COLOR", "0xffffffff") +
          KeyLine("UI_SELECTOR_DISABLED_TEXT_FOREGROUND_COLOR", "0xffaaaaaa") +
          KeyLine("UI_SELECTOR_DISABLED_TEXT_BACKGROUND_COLOR", "0x00000000") +
          KeyLine("UI_SELECTOR_VERTICAL_SPACING", "4") + KeyLine("UI_SELECTOR_HORTIZONTAL_SPACING", "4") +
          KeyLine("UI_LOGO_FILENAME", "logo.png"));
  EXPECT_EQ(RenderText([&](IConfigurationSink& s) { m_system.WriteUserInterfaceSettings(s); }), expected);
}

TEST_F(ConfigurationFileSections, ClientDefaultsHoldEveryDefaultKey) {
  // The expected text is built in four groups, audio, panel, SIP and selectors, and joined in that
  // order at the end. Values are written even when they are 0 or OFF, because client sections
  // leave out what equals these defaults.
  const std::string audio =
      KeyLine("AUDIO_CODEC", "1") + KeyLine("AUDIO_ENCODE_SAMPLE_RATE_IN_HZ", "32000") +
      KeyLine("AUDIO_ENCODING_COMPLEXITY", "0") + KeyLine("AUDIO_ENCODING_QUALITY", "0") +
      KeyLine("SILENCE_SUPPRESSION_TIME_IN_MS", "1000") + KeyLine("AUDIO_FRAMES_PER_PACKET", "1") +
      KeyLine("AUDIO_AGC_ENABLE", "ON") + KeyLine("AUDIO_AGC_THRESHOLD", "0") +
      KeyLine("AUDIO_INPUT_LEVEL_GAIN_STEP", "0") + KeyLine("AUDIO_OUTPUT_LEVEL_GAIN_STEP", "0") +
      KeyLine("AUDIO_VARIABLE_BIT_RATE", "ON") + KeyLine("AUDIO_JITTER_BUFFER_SIZE_IN_MS", "20") +
      KeyLine("AUDIO_JITTER_BUFFER_SIZE_AUTOMATIC", "OFF") + KeyLine("AUDIO_CAPTURE_BUFFER_SIZE_IN_MS", "20") +
      KeyLine("AUDIO_PACKET_RESEQUENCER_DEPTH", "2") + KeyLine("AUDIO_ECHO_CANCELLATION", "OFF") +
      KeyLine("AUDIO_ECHO_CANCELLATION_TAIL_LENGTH", "100") + KeyLine("SPEAKER_DIM_REDUCTION_STEP", "0") +
      KeyLine("AUDIO_ENCRYPTION_METHOD", "NO_ENCRYPTION");
  const std::string panel =
      KeyLine("HIDE_DISABLED_SELECTORS", "OFF") + KeyLine("HIDE_SELECTOR_LEGENDS", "OFF") +
      KeyLine("SHOW_VOICE_ACTIVITY_INDICATION", "ON") +
      KeyLine("SHOW_VOICE_ACTIVITY_INDICATION_ON_LISTENS_ONLY", "OFF") +
      KeyLine("SPLIT_SELECTOR_CENTER_ZONE", "OFF") + KeyLine("RING_TONE_DISABLE", "OFF") +
      KeyLine("GEO_MAPPING_DISABLE", "OFF") + KeyLine("GEO_MAPPING_LATITUDE", "0.000000") +
      KeyLine("GEO_MAPPING_LONGITUDE", "0.000000") + KeyLine("AUTOMATIC_PAGE_SWITCH_ON_CALL_NOTIFICATION", "ON") +
      KeyLine("PLAY_SELECTOR_ACTIVATION_MESSAGES", "OFF") + KeyLine("PLAY_CLIENT_CONNECTION_SOUNDS", "OFF") +
      KeyLine("PLAY_BATTERY_STATUS_MESSAGES", "OFF") + KeyLine("RESTART_IN_BACKGROUND", "OFF") +
      KeyLine("OPERATE_AS_BELTPACK", "OFF") + KeyLine("DISABLE_INTEGRATED_MICROPHONE_AND_SPEAKER", "OFF") +
      KeyLine("VOICE_ACTIVITY_DETECTION_TIME_IN_MS", "100") +
      KeyLine("VOICE_ACTIVITY_DETECTION_OFF_DELAY_TIME_IN_MS", "0") + KeyLine("CONNECTION_TIMEOUT_IN_MS", "3500") +
      KeyLine("ALWAYS_RESTORE_TALKS_ON_RECONNECT", "OFF") + KeyLine("ALWAYS_RESTORE_LISTENS_ON_RECONNECT", "ON") +
      KeyLine("RESTORE_TALK_TIME_AFTER_DISCONNECT", "120") +
      KeyLine("RESTORE_LISTEN_TIME_AFTER_DISCONNECT", "600") +
      KeyLine("ACTIVATE_TALK_SELECTOR_ON_CALL_NOTIFICATION", "OFF") +
      KeyLine("ASSIGN_TALK_SELECTOR_ON_CALL_NOTIFICATION", "ON") + KeyLine("ADMINISTRATOR_PRIVELEGES", "OFF") +
      KeyLine("AUTO_ANSWER_RING_COUNT", "0");
  // The two VOICE_ACTIVITY_DETECTION keys appear in the panel group and again here, since each set
  // of options writes its own. Dropping one pair as a duplicate would change the file.
  const std::string sip =
      KeyLine("SIP_INBOUND_SESSION_ACTIVATION", "ON_CALL_RECEIVED") +
      KeyLine("SIP_INBOUND_SESSION_DEACTIVATION", "ON_FORCED_DISCONNECT") +
      KeyLine("SIP_OUTBOUND_SESSION_ACTIVATION", "ON_TALK_SELECTOR_ACTIVATION") +
      KeyLine("SIP_OUTBOUND_SESSION_DEACTIVATION", "ON_TALK_SELECTOR_DEACTIVATION") +
      KeyLine("SIP_SEND_SDP_WITH_INVITE_REQUEST", "ON") + KeyLine("SIP_USE_SDP_FOR_RTP_DESTINATION", "ON") +
      KeyLine("SIP_USE_PHONE_NUMBER_AS_CALLER_ID", "OFF") +
      KeyLine("SIP_USE_RTP_PACKETS_FOR_VOICE_ACTIVITY_DETECTION", "OFF") +
      KeyLine("VOICE_ACTIVITY_DETECTION_TIME_IN_MS", "100") +
      KeyLine("VOICE_ACTIVITY_DETECTION_OFF_DELAY_TIME_IN_MS", "0") + KeyLine("AUTO_ANSWER_DELAY_TIME_IN_MS", "0") +
      KeyLine("USE_16KHZ_FOR_G722_TIMESTAMP", "OFF") + KeyLine("INTERNAL_SIP_CLIENT_USER_NAME_PREFIX", "*") +
      KeyLine("SIP_REGISTRATION_EXPIRATION_TIME_IN_SECONDS", "300") +
      KeyLine("SIP_SESSION_EXPIRATION_TIME_IN_SECONDS", "0") + KeyLine("RTP_TIMEOUT_IN_SECONDS", "0") +
      KeyLine("RTP_KEEP_ALIVE_METHOD", "UNKNOWN_RTP_PAYLOAD_TYPE") + KeyLine("RTP_KEEP_ALIVE_PAYLOAD_TYPE", "121");
  // The default list holds a single _spacer_ entry. The SIP client below has the same list, which
  // is what makes its section a useful case.
  const std::string selectors = KeyLine("SELECTOR_ACTIVATION", "ON_THIS_CLIENT_CONNECT") +
                                KeyLine("SELECTORS_PER_ROW", "10") +
                                KeyLine("DEFAULT_SELECTOR_ASSIGNMENTS_TO_LATCH_DISABLE", "OFF") +
                                KeyLine("SELECTOR", "_spacer_");
  // All groups are compared as one string, so a key that moves from one group to another is
  // noticed even when its value is right.
  EXPECT_EQ(RenderText([&](IConfigurationSink& s) { m_labels.WriteDefaultsSection(s); }),
            Section("ORUN_CLIENT_DEFAULTS", audio + panel + sip + selectors));
}

TEST_F(ConfigurationFileSections, PanelClientCarriesOnlyWhatSetsItApart) {
  // Codec 10 and the hidden legends are written because the defaults hold 1 and OFF. The encode
  // rate is missing because it equals the default. SELECTORS_PER_ROW is written although it equals
  // the default of 10: it goes along with a list of the client's own, and a client without one has
  // neither line.
  const std::string expected = Section(
      "studioa",
      KeyLine("LABEL_ID", "10005") + KeyLine("LABEL_CATEGORY", "ORUN_CLIENT") + KeyLine("LABEL_INDEX", "3") +
          KeyLine("LABEL_TYPE", "DSK_DESKTOP_PANEL") + KeyLine("DESCRIPTION", "\"Studio A desk\"") +
          KeyLine("SELECTOR_NAME", "\"Studio A\"") + KeyLine("LAST_CONNECT_TIME", "2016-10-23 14:05") +
          KeyLine("LOGIN_NAME", "\"studioa\"") + KeyLine("LOGIN_PASSWORD", "\"pw\"") +
          KeyLine("LATCH_DISABLE", "ON") + KeyLine("AUDIO_CODEC", "10") + KeyLine("HIDE_SELECTOR_LEGENDS", "ON") +
          KeyLine("DIAL_PAD_BUTTON", "ON") + KeyLine("SELECTORS_PER_ROW", "10") +
          KeyLine("SELECTOR_TALK", "_pl.0_, LATCH_DISABLE, HOT_KEY=0x031") +
          KeyLine("SELECTOR_LISTEN", "Studio B") + KeyLine("SELECTOR_VOLUME_GAIN", "_pl.0_, -2") +
          KeyLine("FORCED_LISTEN", "Studio B"));
  EXPECT_EQ(LabelSection(kStudioA), expected);
  // LabelSection takes a label id or a client index, so 3 and 10005 have to give the same text.
  EXPECT_EQ(LabelSection(3), expected) << "a client index names the same label";
}

TEST_F(ConfigurationFileSections, SipClientWritesItsOwnTargetsWithDefaultPorts) {
  // None of the audio or SIP session keys appear, because this client does not differ from the
  // defaults in them. The section takes the login name, as the other client's does, and the index
  // of 999 shows that client numbers may have wide gaps.
  const std::string expected =
      Section("Studio B", KeyLine("LABEL_ID", "10999") + KeyLine("LABEL_CATEGORY", "ORUN_CLIENT") +
                              KeyLine("LABEL_INDEX", "999") + KeyLine("LABEL_TYPE", "SIP_SOFTPHONE") +
                              KeyLine("LOGIN_NAME", "\"Studio B\"") + KeyLine("SIP_TARGET_USER_NAME", "\"bob\"") +
                              KeyLine("SIP_TARGET_PRIMARY_HOST", "\"pbx.example.org\"") +
                              KeyLine("IP_ADDRESS_FOR_SIP_SERVER", "10.1.2.3") +
                              KeyLine("IP_PORT_FOR_SIP_SERVER", "5060") +
                              // Its list equals the default, yet only a panel reads none as the default.
                              KeyLine("SELECTORS_PER_ROW", "10") + KeyLine("SELECTOR", "_spacer_"));
  EXPECT_EQ(LabelSection(kStudioB), expected);
}

TEST_F(ConfigurationFileSections, PartyLineGroupRouteAndRemoteLabels) {
  EXPECT_EQ(LabelSection(kProducers),
            Section("_pl.0_", KeyLine("LABEL_ID", "10010") + KeyLine("LABEL_CATEGORY", "ORUN_PARTY_LINE") +
                                  KeyLine("LABEL_INDEX", "0") + KeyLine("SELECTOR_NAME", "\"Producers\"") +
                                  KeyLine("APPEND_DESCRIPTION_TO_MEMBER_SELECTOR_NAME", "ON")));
  // Members are written as section names, one line for each, in the order of their client numbers
  // 3 and 999.
  EXPECT_EQ(LabelSection(kGroup),
            Section("_group.1_", KeyLine("LABEL_ID", "10020") + KeyLine("LABEL_CATEGORY", "ORUN_FIXED_GROUP") +
                                     KeyLine("LABEL_INDEX", "1") + KeyLine("MEMBER", "studioa") +
                                     KeyLine("MEMBER", "Studio B") + KeyLine("LATCH_DISABLE", "ON")));
  EXPECT_EQ(LabelSection(kRoute),
            Section("_route.4_", KeyLine("LABEL_ID", "10040") + KeyLine("LABEL_CATEGORY", "ORUN_ROUTE") +
                                     KeyLine("LABEL_INDEX", "4") + KeyLine("SELECTOR_NAME", "\"Route 4\"")));
  // A label of another system carries SYSTEM_TYPE and SYSTEM_INDEX between its id and its
  // category; the local labels above have no such lines. Its section name also includes the
  // system, so _t.2.ifb.5_ cannot collide with the same index in another system.
  EXPECT_EQ(LabelSection(kRtsIfb),
            Section("_t.2.ifb.5_", KeyLine("LABEL_ID", "10030") + KeyLine("SYSTEM_TYPE", "TELEX") +
                                       KeyLine("SYSTEM_INDEX", "2") + KeyLine("LABEL_CATEGORY", "TELEX_IFB") +
                                       KeyLine("LABEL_INDEX", "5") + KeyLine("EXTERNAL_NAME_LONG", "\"IFB 5\"") +
                                       KeyLine("SELECTOR_ASSIGNMENT_RESTRICTION",
                                               "NO_LOCAL_ASSIGNMENT_BY_ADMINISTRATOR")));
  // The channel is part of the category and the key is the index: channel 3, key 7 gives
  // DELEC_CHANNEL_3 with LABEL_INDEX 7. The background colour is 0 and is still written next to
  // the foreground, so the two colours stay a pair.
  EXPECT_EQ(LabelSection(kDelecKey),
            Section("_d.1.ch.3.key.7_",
                    KeyLine("LABEL_ID", "10050") + KeyLine("SYSTEM_TYPE", "DELEC") + KeyLine("SYSTEM_INDEX", "1") +
                        KeyLine("LABEL_CATEGORY", "DELEC_CHANNEL_3") + KeyLine("LABEL_INDEX", "7") +
                        KeyLine("SELECTOR_TEXT_FOREGROUND_COLOR", "0xff00ff00") +
                        KeyLine("SELECTOR_TEXT_BACKGROUND_COLOR", "0x00000000")));
}

TEST_F(ConfigurationFileSections, ClientEqualToItsDefaultsHasOnlyIdentityAndClientKeys) {
  constexpr int kPlain = 10100;
  // The new client has index 7, clear of the fixture's clients 3 and 999, and the expected section
  // name _client.7_ is made from that index.
  test::AddLocalClient(m_config, 7, kPlain, 10, "");
  // The references are refreshed after the label is added and before anything is rendered, so that
  // they take in the new client.
  m_references.Refresh();
  // There is no selector line, although every panel has a list. A panel whose section has none
  // takes the default list when read back, so leaving the lines out loses nothing here.
  EXPECT_EQ(LabelSection(kPlain),
            Section("_client.7_", KeyLine("LABEL_ID", "10100") + KeyLine("LABEL_CATEGORY", "ORUN_CLIENT") +
                                      KeyLine("LABEL_INDEX", "7") + KeyLine("LABEL_TYPE", "DSK_DESKTOP_PANEL")));
}

TEST_F(ConfigurationFileSections, ClientKeepsADifferenceThatTheFileCouldOnlyLoseByOmission) {
  // The defaults enable a button this client has off, and hold a dial
  // sequence this SIP client has cleared: both must be written, or reading
  // the file back would hand the client the defaults' values.
  tagClientOptions& panelDefault = *m_config.ClientOptions().Get(kDefaultRecord);
  // buttons is a set of bits, one for each button. Assigning the whole value leaves the dial pad
  // as the only button on in the defaults.
  panelDefault.panel.buttons = 1u << kDialPadButton;
  SetNarrowField(m_config.ClientOptions().Sip(kSipDefaultOptions)->autoDialSequence, "9");
  // Client 3 is the panel kStudioA. Clearing its bits makes it differ from the defaults by having
  // a button off, a difference that is lost if only buttons that are on get written.
  m_config.ClientOptions().Panel(3)->buttons = 0;
  const std::string panel = LabelSection(kStudioA);
  // Only this line is searched for, since the rest of the section is covered by the golden test
  // for this client. The whole text is printed on failure to show what was written instead.
  EXPECT_NE(panel.find(KeyLine("DIAL_PAD_BUTTON", "OFF")), std::string::npos) << panel;
  const std::string sip = LabelSection(kStudioB);
  // An empty quoted text states that the sequence was cleared. Without the line, the client would
  // read back the "9" from the defaults.
  EXPECT_NE(sip.find(KeyLine("SIP_AUTOMATIC_DIAL_SEQUENCE", "\"\"")), std::string::npos) << sip;
}

TEST_F(ConfigurationFileSections, SplitMarkerStandsBeforeItsEntryOrAfterTheLast) {
  // The position counts entries from 0, so 1 puts the marker in front of the second entry, the
  // listen selector for Studio B.
  m_config.SelectorAssignments().Get(3)->splitScreenPosition = 1;
  std::string text = LabelSection(kStudioA);
  // The searched text spans three lines in a row, so it fixes both neighbours of the marker and
  // not just its presence.
  EXPECT_NE(text.find(KeyLine("SELECTOR_TALK", "_pl.0_, LATCH_DISABLE, HOT_KEY=0x031") +
                      KeyLine("SELECTOR", "_split.screen_") + KeyLine("SELECTOR_LISTEN", "Studio B")),
            std::string::npos)
      << text;
  // The list has two entries, so position 2 lies just past the end. A loop that writes the marker
  // only in front of an entry would miss this case, so the marker has to follow the last entry.
  m_config.SelectorAssignments().Get(3)->splitScreenPosition = 2;
  text = LabelSection(kStudioA);
  EXPECT_NE(text.find(KeyLine("SELECTOR_LISTEN", "Studio B") + KeyLine("SELECTOR", "_split.screen_")),
            std::string::npos)
      << text;
}

TEST_F(ConfigurationFileSections, ListenListsAndMembersCoverEveryClientNumber) {
  // Numbering with gaps: only clients 3 and 999 exist, and the sets name the
  // highest number; a bit for a number no client holds writes nothing.
  m_config.Memberships().Listen(ListenSet::Blocked, 999)->SetBit(3);
  m_config.Memberships().Listen(ListenSet::Nearby, 999)->SetBit(500);
  const std::string text = LabelSection(kStudioB);
  EXPECT_NE(text.find(KeyLine("BLOCKED_LISTEN", "studioa")), std::string::npos) << text;
  // The key itself must be missing. A NEARBY_LISTEN line with no name behind it would fail this
  // check as well.
  EXPECT_EQ(text.find("NEARBY_LISTEN"), std::string::npos) << text;
}

TEST_F(ConfigurationFileSections, WholeFileRunsInOrderAndEndsWithEof) {
  // WriteFile returns 0 on success. The test stops here otherwise, since the file read next would
  // be missing or left over.
  ASSERT_EQ(m_config.WriteFile(), 0);
  auto bytes = ReadWholeFile(m_config.FilePath());
  // The read gives a value that may be empty, so it is checked before the lines below dereference
  // it.
  ASSERT_TRUE(bytes);
  // The first two bytes are the byte order mark of little-endian UTF-16. They are cut off before
  // decoding, as they would otherwise end up as a character at the start of the text.
  ASSERT_EQ(bytes->substr(0, 2), "\xFF\xFE");
  const std::string text = Utf16ToUtf8(LeBytesToUtf16(bytes->substr(2)));
  // Local labels come before those of other systems, with clients first, then the party line, the
  // group and the route. The clients follow their index, 3 before 999.
  const char* order[] = {"[FILE_INFORMATION]", "[SYSTEM_SETTINGS]", "[~RTS Main~]",  "[USER_INTERFACE_SETTINGS]",
                         "[ORUN_CLIENT_DEFAULTS]", "[studioa]",     "[Studio B]",    "[_pl.0_]",
                         "[_group.1_]",           "[_route.4_]",   "[_t.2.ifb.5_]", "[_d.1.ch.3.key.7_]"};
  // Each search starts where the previous header was found, so a header that stands too early in
  // the file is reported as missing. Starting at that header and not behind it is enough, because
  // the names in the list all differ.
  std::size_t at = 0;
  for (const char* header : order) {
    const std::size_t found = text.find(header, at);
    ASSERT_NE(found, std::string::npos) << header << " missing or out of order";
    at = found;
  }
  // The marker is 7 characters long, 5 for [EOF] and 2 for the line break, so nothing may follow
  // it in the file.
  EXPECT_EQ(text.substr(text.size() - 7), "[EOF]\r\n");
}

}  // namespace
}  // namespace orun
