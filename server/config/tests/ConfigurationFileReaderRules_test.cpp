// The reader's rules on hand-written lines (the writer never produces most of
// them), and a later read of a changed file into the same configuration.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "common/records/RecordFields.h"
#include "platform/File.h"
#include "server/config/tests/ConfigurationReaderFixture.h"
#include "tests/support/PackedValue.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::Utf16File;

// Feeds hand-written configuration text through ReadFile and checks the records and activity-log
// lines that come out. File, Desk, Phone and kLines assemble the text, the fixture's Read puts it
// at m_path and returns a freshly made configuration, and each test then queries that object.
// Tests that count log lines create their CTraceCapture before the read, so that the capture
// covers it. The last test keeps one configuration and reloads it after rewriting the file, which
// shows how a later read differs from a first one. Label ids such as 10001 and client indexes such
// as 0 are separate numbers, and the record lookups take the index.
constexpr int kDesk = 10001;   // client 0
constexpr int kPhone = 10002;  // SIP softphone, client 1
constexpr int kLine = 10010;   // party line 0
constexpr int kLine2 = 10011;  // party line 1

std::string File(const std::string& sections) {
  return Utf16File("[FILE_INFORMATION]\r\nFILE_VERSION = 5\r\n" + sections + "[EOF]\r\n");
}
// LABEL_TYPE stands before the caller's lines because a type line resets the client keys read
// above it. The caller's text has to end in a line break, since the next section header is
// appended directly behind it.
std::string Desk(const std::string& lines, const char* type = "DSK_DESKTOP_PANEL") {
  return "[desk]\r\nLABEL_ID = 10001\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 0\r\nLABEL_TYPE = " +
         std::string(type) + "\r\n" + lines;
}
// Keeps the same order as Desk, identity and type first, so that the keys in the argument survive.
// It describes client 1, whose SIP options and audio record the tests look up by that index.
std::string Phone(const std::string& lines) {
  return "[phone]\r\nLABEL_ID = 10002\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 1\r\n"
         "LABEL_TYPE = SIP_SOFTPHONE\r\n" + lines;
}
// Selector lines refer to these labels by section name, not by id: "SELECTOR = line2" ends up as
// label id 10011 in the client's list. A test that adds party lines of its own has to start at
// index 2.
const std::string kLines =
    "[line]\r\nLABEL_ID = 10010\r\nLABEL_CATEGORY = ORUN_PARTY_LINE\r\nLABEL_INDEX = 0\r\n"
    "[line2]\r\nLABEL_ID = 10011\r\nLABEL_CATEGORY = ORUN_PARTY_LINE\r\nLABEL_INDEX = 1\r\n";

// Puts a real picture and a real sound on disk, so that a row can tell a name whose file exists
// from one whose file does not.
class ConfigurationReaderRules : public test::ConfigurationReader {
 protected:
  // The base SetUp runs first, and the graphics folder has to exist before the picture is written
  // into it. A failed ASSERT here keeps the test body from running, so no test goes on without its
  // files.
  void SetUp() override {
    test::ConfigurationReader::SetUp();
    ASSERT_TRUE(CreateFolders(m_graphics));
    // The length is passed along with the three raw bytes. Their sum, 1 + 2 + 3 = 6, is the
    // checksum expected later for the logo.
    ASSERT_TRUE(WriteFileAtomic(m_graphics + "logo.png", std::string("\x01\x02\x03", 3)));
    ASSERT_TRUE(WriteFileAtomic(m_folder / "ring.wav", "RIFF"));  // the sound folder is the data folder
  }
  // Each call overwrites m_path and hands the caller a new configuration to own, so nothing
  // carries over from an earlier call. The graphics folder is set before ReadFile because picture
  // names are checked against it. The checks are EXPECT rather than ASSERT because ASSERT returns
  // without a value and cannot be used in a function that returns one.
  std::unique_ptr<CConfigurationDataFile> Read(const std::string& bytes) {
    EXPECT_TRUE(WriteFileAtomic(m_path, bytes));
    auto config = Make();
    config->SetGraphicsFolder(m_graphics);
    EXPECT_EQ(config->ReadFile(), ConfigReadStatus::Read) << config->ReadError();
    return config;
  }

  // The initializer uses m_folder, which belongs to the base class and is therefore constructed
  // before this member. The slash at the end matters, because SetUp appends the file name
  // directly.
  std::string m_graphics = m_folder / "graphics/";
};

// Client 0's gain list as {label, gain} pairs.
std::vector<std::pair<int, int>> Gains(CConfigurationData& c) {
  std::vector<std::pair<int, int>> list;
  // Client 0 must have a record, since the pointer is dereferenced straight away. A client without
  // gains has a record with a count of 0 and gives an empty list.
  const tagSelectorVolumeGains& gains = *c.GetSelectorVolumeGainsRecord(0);
  // Only the first count entries are read. emplace_back takes its arguments by reference, so
  // int{...} gives it a temporary copy to bind to instead of the record's own field, and the
  // braces reject a narrowing conversion.
  for (int i = 0; i < gains.count; ++i) list.emplace_back(int{gains.entries[i].labelId}, int{gains.entries[i].gainStep});
  return list;
}
std::uint32_t TextColour(CConfigurationData& c, int label, bool foreground) {
  // Both start at 1, a value no caller expects, so a colour that the lookup left untouched would
  // show up as a mismatch instead of passing as 0.
  std::uint32_t fg = 1, bg = 1;
  EXPECT_TRUE(c.GetSelectorTextColors(label, fg, bg));
  return foreground ? fg : bg;
}

// Runs one small file per rule. A row holds the rule's wording, the file text and a check on the
// resulting configuration, so a new rule needs only a new row.
TEST_F(ConfigurationReaderRules, HandWrittenLinesFollowTheReadersRules) {
  using Check = std::function<void(CConfigurationDataFile&)>;
  struct Row {
    const char* rule;
    std::string file;
    Check check;
  };
  // The return type is spelled out to keep this a reference; plain deduction would copy the whole
  // settings record on each call. The reference is good only while the configuration lives, which
  // covers the row's check.
  const auto ui = [](CConfigurationDataFile& c) -> const tagUserInterfaceSettings& {
    return c.System().UserInterface();
  };
  const Row rows[] = {
      {"colours: alpha added, added unless 0, or read as written",
       File("[USER_INTERFACE_SETTINGS]\r\n"
            "UI_TOP_BORDER_BACKGROUND_COLOR = 0x00123456\r\n"
            "UI_BOTTOM_BORDER_BACKGROUND_COLOR = 0\r\n"
            "UI_SELECTOR_WINDOW_BACKGROUND_COLOR = 0x00000000\r\n"
            "UI_SELECTOR_NORMAL_TEXT_BACKGROUND_COLOR = 00abcdef\r\n"
            "UI_SELECTOR_ILLUMINATED_TEXT_FOREGROUND_COLOR = 0x80112233\r\n"
            "UI_SELECTOR_DISABLED_TEXT_FOREGROUND_COLOR = 0x00000001\r\n"
            "UI_SELECTOR_DISABLED_TEXT_BACKGROUND_COLOR = 0x00112233\r\n"
            "[SYSTEM_SETTINGS]\r\nVOICE_ACTIVITY_INDICATION_TEXT_COLOR = 0x00445566\r\n"),
       [&](CConfigurationDataFile& c) {
         // The two border colours get a full alpha byte whatever their value: 0x00123456 becomes
         // 0xFF123456, and a plain 0 becomes 0xFF000000.
         EXPECT_EQ(ui(c).topBorderBackgroundColor, 0xFF123456u);
         EXPECT_EQ(ui(c).bottomBorderBackgroundColor, 0xFF000000u) << "0 is opaque black here";
         // For this colour 0 is exempt from the added alpha, while 0x00abcdef in the next check
         // does become 0xFFABCDEF. Adding alpha without that exemption would turn "no colour" into
         // opaque black.
         EXPECT_EQ(ui(c).selectorWindowBackgroundColor, 0u) << "0 stays no colour";
         EXPECT_EQ(ui(c).normalTextBackgroundColor, 0xFFABCDEFu) << "hexadecimal without 0x";
         EXPECT_EQ(ui(c).illuminatedTextForegroundColor, 0x80112233u) << "an alpha of its own is kept";
         // Even the smallest value other than 0 gets its alpha: 0x00000001 is read as 0xFF000001.
         EXPECT_EQ(ui(c).disabledTextForegroundColor, 0xFF000001u);
         // This key and the voice activity colour below take the number exactly as written, so a
         // top byte of 00 stays 00.
         EXPECT_EQ(ui(c).disabledTextBackgroundColor, 0x00112233u);
         EXPECT_EQ(c.System().Options().voiceActivityTextColor, 0x00445566u);
       }},
      {"a label's colour line keeps the other colour",
       File(kLines + "[line3]\r\nLABEL_ID = 10012\r\nLABEL_CATEGORY = ORUN_PARTY_LINE\r\nLABEL_INDEX = 2\r\n"
                     "SELECTOR_TEXT_BACKGROUND_COLOR = 0x00000020\r\nSELECTOR_TEXT_FOREGROUND_COLOR = 0x00000010\r\n"
                     "SELECTOR_TEXT_BACKGROUND_COLOR = junk\r\n"),
       [](CConfigurationDataFile& c) {
         // The background line comes first, the foreground line second and an unreadable
         // background line last. The 0x20 therefore has to survive both a line for the other
         // colour and a line that cannot be parsed.
         EXPECT_EQ(TextColour(c, 10012, true), 0x10u);
         EXPECT_EQ(TextColour(c, 10012, false), 0x20u) << "as written; a line that is no number changes nothing";
       }},
      {"TELEX system 31 also names the local system",
       File("[~Far~]\r\nSYSTEM_TYPE = TELEX\r\nSYSTEM_INDEX = 31\r\nSYSTEM_NAME = \"Far\"\r\n"
            "[~Other~]\r\nSYSTEM_TYPE = TELEX\r\nSYSTEM_INDEX = 30\r\nSYSTEM_NAME = \"Other\"\r\n"),
       [](CConfigurationDataFile& c) {
         // Index 31 fills two names, its own and that of local system 0. The section for index 30
         // comes later in the file and must not replace the local name, which is why "Far" is
         // still expected there.
         EXPECT_EQ(c.GetSystemName(kSystemRts, 31), "Far");
         EXPECT_EQ(c.GetSystemName(kSystemRts, 30), "Other");
         EXPECT_EQ(c.GetSystemName(kSystemLocal, 0), "Far");
       }},
      {"a name before its type and index names system 0 of kind 0",
       File("[~Early~]\r\nSYSTEM_NAME = \"Early\"\r\nSYSTEM_TYPE = TELEX\r\nSYSTEM_INDEX = 31\r\n"),
       [](CConfigurationDataFile& c) {
         // The name is stored when its line is read, while type and index still have their
         // starting value of 0. The type and index lines below it do not move the name, so TELEX
         // system 31 stays without one.
         EXPECT_EQ(c.GetSystemName(kSystemLocal, 0), "Early");
         EXPECT_EQ(c.GetSystemName(kSystemRts, 31), "");
       }},
      {"an RTP port is kept only within the base and 2049 above it",
       File("[SYSTEM_SETTINGS]\r\nIP_PORT_FOR_RTP_AUDIO_BASE = 20000\r\n" +
            Desk("IP_PORT_FOR_RTP_AUDIO = 22049\r\n") + Phone("IP_PORT_FOR_RTP_AUDIO = 22050\r\n") +
            "[third]\r\nLABEL_ID = 10003\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 2\r\n"
            "LABEL_TYPE = SIP_SOFTPHONE\r\nIP_PORT_FOR_RTP_AUDIO = 19999\r\n"
            "[fourth]\r\nLABEL_ID = 10004\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 3\r\n"
            "LABEL_TYPE = SIP_SOFTPHONE\r\nIP_PORT_FOR_RTP_AUDIO = 20000\r\n"),
       [](CConfigurationDataFile& c) {
         // With a base of 20000 the highest port kept is 20000 + 2049 = 22049. The other clients
         // probe the edges: 22050 is one too high, 19999 one too low, and 20000 itself is kept. A
         // refused port leaves 0 in the record.
         EXPECT_EQ(c.AudioSettings().Get(0)->rtpAudioPort, 22049);
         EXPECT_EQ(c.AudioSettings().Get(1)->rtpAudioPort, 0);
         EXPECT_EQ(c.AudioSettings().Get(2)->rtpAudioPort, 0);
         EXPECT_EQ(c.AudioSettings().Get(3)->rtpAudioPort, 20000);
       }},
      {"no RTP port is kept without a base, nor in the defaults",
       File("[ORUN_CLIENT_DEFAULTS]\r\nIP_PORT_FOR_RTP_AUDIO = 20010\r\n" + Desk("IP_PORT_FOR_RTP_AUDIO = 20010\r\n")),
       [](CConfigurationDataFile& c) {
         // 20010 would be in range for a base of 20000, but this file sets no base. The client
         // inherits nothing either, since the defaults did not keep their port.
         EXPECT_EQ(c.AudioSettings().Default().rtpAudioPort, 0);
         EXPECT_EQ(c.AudioSettings().Get(0)->rtpAudioPort, 0);
       }},
      {"pictures and sounds are named only when their file exists",
       File("[USER_INTERFACE_SETTINGS]\r\nUI_LOGO_FILENAME = logo.png\r\n"
            "UI_SELECTOR_BACKGROUND_FILENAME = missing.png\r\n"
            "UI_SELECTOR_WINDOW_BACKGROUND_FILENAME = ../graphics/logo.png\r\n" +
            Phone("RING_TONE_FILE_NAME = \"ring.wav\"\r\nANSWER_SOUND_FILE_NAME = \"missing.wav\"\r\n")),
       [&](CConfigurationDataFile& c) {
         // The slots do not follow the order of the lines in the file: the logo is in slot 2, the
         // selector background in slot 1 and the window background in slot 0.
         EXPECT_EQ(WideFieldToUtf8(ui(c).files[2].fileName), "logo.png");
         EXPECT_EQ(ui(c).files[2].checksum, 1 + 2 + 3);
         EXPECT_EQ(WideFieldToUtf8(ui(c).files[1].fileName), "");
         // "../graphics/logo.png" leads to the picture that SetUp wrote, so the file does exist.
         // The name is dropped for being a path, which keeps the file from pointing outside the
         // graphics folder.
         EXPECT_EQ(WideFieldToUtf8(ui(c).files[0].fileName), "") << "a name is never a path";
         const tagSipClientOptions& sip = *c.ClientOptions().Sip(1);
         EXPECT_EQ(WideFieldToUtf8(sip.ringToneFileName), "ring.wav");
         EXPECT_EQ(WideFieldToUtf8(sip.answerSoundFileName), "");
       }},
      {"LABEL_TYPE after other client keys resets them; keys after it stay",
       File(kLines + "[desk]\r\nLABEL_ID = 10001\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 0\r\n"
                     "AUDIO_CODEC = 9\r\nHIDE_SELECTOR_LEGENDS = ON\r\nSELECTOR = line\r\n"
                     "SELECTOR_VOLUME_GAIN = line, 3\r\nLABEL_TYPE = DSK_DESKTOP_PANEL\r\n"
                     "AUDIO_INPUT_LEVEL_GAIN_STEP = 3\r\nSELECTOR = line2\r\nSELECTOR_VOLUME_GAIN = line2, 2\r\n"),
       [](CConfigurationDataFile& c) {
         // Codec 9 and the hidden legends stood above LABEL_TYPE, so the type line put both back
         // to their defaults. The gain step of 3 stood below it and stays.
         EXPECT_EQ(c.AudioSettings().Get(0)->codec, c.AudioSettings().Default().codec);
         EXPECT_EQ(c.ClientOptions().Panel(0)->hideSelectorLegends, 0);
         EXPECT_EQ(c.AudioSettings().Get(0)->inputLevelGainStep, 3);
         const tagSelectorAssignments& block = *c.SelectorAssignments().Get(0);
         // This has to be an ASSERT, because the next line reads entry 0, which means something
         // only when the list has an entry.
         ASSERT_EQ(block.selectorCount, 1) << "the selector line before the type is lost with the other keys";
         EXPECT_EQ(block.entries[0].labelId, kLine2);
         // The pair for "line" went together with its selector. The pair for "line2" counts
         // because both its selector and its gain line follow the type.
         EXPECT_EQ(Gains(c), (std::vector<std::pair<int, int>>{{kLine2, 2}}));
       }},
      {"a comma ends an unquoted value; a quoted text keeps its commas",
       File(Desk("DESCRIPTION = Desk 4, room 2\r\nSELECTOR_NAME = \"Smith, J\"\r\n") +
            Phone("DESCRIPTION = \"Lobby, north\"\r\nSELECTOR_NAME = Lobby,north\r\n")),
       [](CConfigurationDataFile& c) {
         // Unquoted, "Desk 4, room 2" ends at the comma and leaves "Desk 4". The phone's
         // description has its comma inside quotes and is kept whole.
         EXPECT_EQ(c.GetDescription(kDesk), "Desk 4");
         EXPECT_EQ(c.GetLabelText(kDesk, 0, false), "Smith, J");
         EXPECT_EQ(c.GetDescription(kPhone), "Lobby, north");
         EXPECT_EQ(c.GetLabelText(kPhone, 0, false), "Lobby");
       }},
      {"a gain line counts only for a selector above it in its section",
       File(kLines + Desk("SELECTOR_VOLUME_GAIN = line, -2\r\n"  // before its selector: ignored
                          "SELECTOR = line\r\nSELECTOR = line2, RECEIVE_GAIN=-1\r\n") +
            Phone("SELECTOR = line\r\n") + "[other]\r\nLABEL_ID = 10003\r\nLABEL_CATEGORY = ORUN_CLIENT\r\n"
            "LABEL_INDEX = 2\r\nLABEL_TYPE = DSK_DESKTOP_PANEL\r\nSELECTOR_VOLUME_GAIN = line, 1\r\n"),
       [](CConfigurationDataFile& c) {
         // The gain of -2 names a selector that has not been read yet and is ignored. "SELECTOR =
         // line" brings no gain of its own, so the single pair comes from the RECEIVE_GAIN option
         // on the line2 selector.
         EXPECT_EQ(Gains(c), (std::vector<std::pair<int, int>>{{kLine2, -1}})) << "the selector line's own option";
         EXPECT_EQ(c.GetSelectorVolumeGainsRecord(2)->count, 0) << "a selector of another section does not count";
       }},
  };
  // The checks sit in lambdas, so SCOPED_TRACE adds the rule's wording to a failure to tell which
  // row it came from. Each row gets its own configuration, and no row depends on the one before
  // it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    auto config = Read(row.file);
    row.check(*config);
  }
}

TEST_F(ConfigurationReaderRules, OnlyAPanelWithoutSelectorLinesTakesTheDefaultListAndEveryListSurvivesASave) {
  // The label id is 10001 plus the index, so index 5 gives 10006. Index 9 would give 10010, the id
  // of the first party line, so the clients here have to stay below that.
  const auto client = [](const char* name, int index, const char* type, const std::string& lines) {
    return "[" + std::string(name) + "]\r\nLABEL_ID = " + std::to_string(10001 + index) +
           "\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = " + std::to_string(index) + "\r\nLABEL_TYPE = " +
           type + "\r\n" + lines;
  };
  const std::string same = "SELECTOR = line\r\n";  // the default list
  const std::string file =
      File(kLines + "[ORUN_CLIENT_DEFAULTS]\r\n" + same + client("desk", 0, "DSK_DESKTOP_PANEL", "") +
           client("radio", 1, "PTX_TWO_WAY_RADIO_INTEFACE", "") + client("phone", 2, "SIP_SOFTPHONE", "") +
           client("camera", 3, "RTSP_VIDEO_SOURCE", "") + client("bridge", 4, "PTX_FOUR_WIRE_INTERFACE", same) +
           client("desk2", 5, "DSK_DESKTOP_PANEL", "SELECTOR = line2\r\n"));
  // The desk has no selector line and takes the default's single entry. The radio, the phone and
  // the camera have none either and stay at 0. The bridge and the second desk count their own line
  // only; a result of 2 would mean that the default list had been added to it.
  const std::vector<int> expected = {1, 0, 0, 0, 1, 1};
  const auto counts = [](CConfigurationData& c) {
    std::vector<int> n;
    for (int index = 0; index < 6; ++index) n.push_back(c.SelectorAssignments().Get(index)->selectorCount);
    return n;
  };
  auto config = Read(file);
  EXPECT_EQ(counts(*config), expected) << "devices, telephones and video sources route only what their lines give";
  EXPECT_EQ(config->SelectorAssignments().Get(4)->entries[0].labelId, kLine);
  // A device whose list equals the default keeps it through a save.
  auto back = Read(Written(*config));
  // If the save left out the bridge's list for being equal to the default, index 4 would come back
  // as 0 here, because only a panel reads a missing list as the default one.
  EXPECT_EQ(counts(*back), expected);
  EXPECT_EQ(back->SelectorAssignments().Get(4)->entries[0].labelId, kLine);
  EXPECT_EQ(back->SelectorAssignments().Get(0)->entries[0].labelId, kLine);
}

TEST_F(ConfigurationReaderRules, AtMostTwentyGainLinesOfASectionCount) {
  // Starting from kLines uses up indexes 0 and 1 and ids 10010 and 10011. The 22 party lines below
  // therefore take indexes 2 to 23 and ids 10100 to 10121, so nothing collides.
  std::string lines = kLines;
  std::string desk;
  for (int n = 0; n < 22; ++n) {
    const std::string name = "pl" + std::to_string(n);
    lines += "[" + name + "]\r\nLABEL_ID = " + std::to_string(10100 + n) +
             "\r\nLABEL_CATEGORY = ORUN_PARTY_LINE\r\nLABEL_INDEX = " + std::to_string(n + 2) + "\r\n";
    // Each gain line directly follows its own selector, so the only reason left for a gain to be
    // dropped is the limit.
    desk += "SELECTOR = " + name + "\r\nSELECTOR_VOLUME_GAIN = " + name + ", 2\r\n";
  }
  auto config = Read(File(lines + Desk(desk)));
  std::vector<std::pair<int, int>> expected;
  // The first twenty in file order are kept, ids 10100 to 10119. The gains for 10120 and 10121 are
  // dropped and do not push out earlier ones.
  for (int n = 0; n < 20; ++n) expected.emplace_back(10100 + n, 2);
  EXPECT_EQ(Gains(*config), expected);
}

// A codec this build cannot create is refused where the file gives it: the
// defaults and each client keep the codec they held, and the activity log
// names the line, the section and the setting. Nothing else of the section is lost.
TEST_F(ConfigurationReaderRules, ACodecThatCannotBeCreatedIsRefusedAndTheRecordKeepsItsOwn) {
  test::CTraceCapture trace;
  // Codec 6 is accepted before codec 8 is refused, so there is a value to fall back to that
  // differs from the built-in one. The rate line after the refused codec still has to take effect.
  const std::string defaults =
      "[ORUN_CLIENT_DEFAULTS]\r\nAUDIO_CODEC = 6\r\nAUDIO_CODEC = 8\r\nAUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 8000\r\n";
  auto config = Read(File(defaults + Desk("AUDIO_CODEC = 3\r\nAUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 8000\r\n") +
                          Phone("AUDIO_CODEC = 10\r\nAUDIO_CODEC = 264\r\n")));
  EXPECT_EQ(config->AudioSettings().Default().codec, 6);
  EXPECT_EQ(config->AudioSettings().Get(0)->codec, 6);  // from the defaults, its own line refused
  EXPECT_EQ(config->AudioSettings().Get(0)->encodeSampleRateHz, 8000);
  EXPECT_EQ(config->AudioSettings().Get(1)->codec, 10);  // 264 is no codec number: never narrowed to 8
  EXPECT_EQ(trace.Count("***WARNING*** Configuration file line 5: [ORUN_CLIENT_DEFAULTS] AUDIO_CODEC 8 (G.722.1 ADPCM) "
                        "cannot be created here; the client defaults keep AUDIO_CODEC 6 (GSM)"),
            1);
  EXPECT_EQ(trace.Count("***WARNING*** Configuration file line 12: [desk] AUDIO_CODEC 3 (iLBC) cannot be created here; "
                        "the client keeps AUDIO_CODEC 6 (GSM)"),
            1);
  EXPECT_EQ(trace.Count("[phone] AUDIO_CODEC 264 is outside 0 to 255; the client keeps AUDIO_CODEC 10 (OPUS @ 20ms)"),
            1);
  // This text opens the message about a codec and rate pair, which is judged at the end of a
  // section. The single-line refusals above begin with "Configuration file line" and are not
  // counted here.
  EXPECT_EQ(trace.Count("Configuration file section ["), 0);  // each pair read can be created
}

// A number outside its setting's range is never narrowed into its field:
// the nearest valid value (or the default, for a setting of a few allowed
// values) is read instead, with one activity-log line naming the section,
// the setting and the value used. Label ids and names too.
TEST_F(ConfigurationReaderRules, ValuesOutsideTheirRangeAreReplacedAndLogged) {
  test::CTraceCapture trace;
  const std::string longName(300, 'n');
  const std::string system =
      "[SYSTEM_SETTINGS]\r\nAUDIO_MIX_SAMPLE_RATE_IN_HZ = 12345\r\nFAILOVER_ACTIVATION_DELAY = -5\r\n"
      "IP_PORT_FOR_WEB_SERVER_HTTP = 70000\r\n";
  const std::string defaults = "[ORUN_CLIENT_DEFAULTS]\r\nAUDIO_FRAMES_PER_PACKET = -3\r\n";
  const std::string others =
      "[far]\r\nLABEL_ID = 40000\r\nLABEL_CATEGORY = ORUN_PARTY_LINE\r\nLABEL_INDEX = 3\r\n"
      "SELECTOR_NAME = \"" + longName + "\"\r\n"
      "[low]\r\nLABEL_ID = 5\r\nLABEL_CATEGORY = ORUN_PARTY_LINE\r\nLABEL_INDEX = 4\r\n"
      "[negative]\r\nLABEL_ID = -10008\r\nLABEL_CATEGORY = ORUN_PARTY_LINE\r\nLABEL_INDEX = 5\r\n";
  // 65556 is 65536 + 20, so cutting it to 16 bits would give a harmless-looking 20. The time slice
  // of 200 ms is turned into 10 frames before the range check, which is why the log reports
  // AUDIO_FRAMES_PER_PACKET 10. The last line, 2, replaces both clamped results.
  auto config = Read(File(system + defaults + others +
                          Desk("AUDIO_OUTPUT_LEVEL_GAIN_STEP = 200\r\nAUDIO_JITTER_BUFFER_SIZE_IN_MS = 65556\r\n"
                               "AUDIO_FRAMES_PER_PACKET = 100000\r\nAUDIO_INPUT_LEVEL_GAIN_STEP = -9\r\n"
                               "AUDIO_TIME_SLICE_PER_PACKET_IN_MS = 200\r\nAUDIO_FRAMES_PER_PACKET = 2\r\n")));
  const tagSystemOptions& o = config->System().Options();
  // The mix rate takes a few listed values only, so 12345 falls back to the default of 32000
  // although 16000 is nearer. The delay and the port below have continuous ranges and go to the
  // nearest end, 0 and 65535.
  EXPECT_EQ(test::Value(o.audioMixSampleRateHz), 32000);
  EXPECT_EQ(test::Value(o.failoverActivationDelay), 0);
  EXPECT_EQ(test::Value(o.webServerHttpPort), 65535);
  EXPECT_EQ(config->AudioSettings().Default().framesPerPacket, 1);
  const tagAudioSettings& desk = *config->AudioSettings().Get(0);
  // The cast compares the stored step as a signed number, so a byte of 253 counts as -3 whatever
  // the field's own signedness.
  EXPECT_EQ(static_cast<std::int8_t>(desk.outputLevelGainStep), 3);
  EXPECT_EQ(static_cast<std::int8_t>(desk.inputLevelGainStep), -3);
  EXPECT_EQ(desk.jitterBufferSizeMs, 1000);
  EXPECT_EQ(desk.framesPerPacket, 2);  // the last line, in range, is kept
  // Each message must appear exactly once. The words after the number keep the entries apart: "10
  // is outside" does not match the message for 100000.
  for (const char* line : {
           "[SYSTEM_SETTINGS] AUDIO_MIX_SAMPLE_RATE_IN_HZ 12345 is not one of 8000, 16000, 32000, 48000; 32000 is "
           "used instead",
           "[SYSTEM_SETTINGS] FAILOVER_ACTIVATION_DELAY -5 is outside 0 to 65535; 0 is used instead",
           "[SYSTEM_SETTINGS] IP_PORT_FOR_WEB_SERVER_HTTP 70000 is outside 0 to 65535; 65535 is used instead",
           "[ORUN_CLIENT_DEFAULTS] AUDIO_FRAMES_PER_PACKET -3 is outside 1 to 5; 1 is used instead",
           "[desk] AUDIO_OUTPUT_LEVEL_GAIN_STEP 200 is outside -3 to 3; 3 is used instead",
           "[desk] AUDIO_JITTER_BUFFER_SIZE_IN_MS 65556 is outside 0 to 1000; 1000 is used instead",
           "[desk] AUDIO_FRAMES_PER_PACKET 100000 is outside 1 to 5; 5 is used instead",
           "[desk] AUDIO_INPUT_LEVEL_GAIN_STEP -9 is outside -3 to 3; -3 is used instead",
           "[desk] AUDIO_FRAMES_PER_PACKET 10 is outside 1 to 5; 5 is used instead",
           "[far] LABEL_ID 40000 is outside 10000 to 29999;", "[low] LABEL_ID 5 is outside 10000 to 29999;",
           "[negative] LABEL_ID -10008 is outside 10000 to 29999;",
           "[far] SELECTOR_NAME is 300 characters, longer than 20; \"nnnnnnnnnnnnnnnnnnnn\" is used instead"}) {
    EXPECT_EQ(trace.Count(line), 1) << line;
  }
  // Each renumbered label is still there, under a free id of the range.
  for (const int index : {3, 4, 5}) {
    // The labels are looked up by index because their ids were replaced, and the test does not
    // depend on which free id each one got.
    const int id = config->GetLabelId(kSystemLocal, 0, kKindPartyLine, index);
    EXPECT_TRUE(id >= kFirstLabelId && id <= kLastLabelId) << index;
  }
  EXPECT_EQ(config->GetLabelText(config->GetLabelId(kSystemLocal, 0, kKindPartyLine, 3), 0, false),
            std::string(20, 'n'));
  // These are the numbers a wrapped value would show in the log: -5 as an unsigned 16-bit number
  // is 65531, and -3 as an unsigned byte is 253.
  EXPECT_EQ(trace.Count("65531"), 0);
  EXPECT_EQ(trace.Count(" 253"), 0);
}

// Codec and rate are separate lines in any order: the pair a section ends
// with is judged, and one that cannot be created goes back to the pair the
// record held before the section, with a line naming the section and both
// settings. The section's other settings stay.
TEST_F(ConfigurationReaderRules, ACodecAndRateThatCannotBeCreatedTogetherGoBackToThePairHeld) {
  struct Case {
    const char* defaults;  // lines of [ORUN_CLIENT_DEFAULTS]
    const char* desk;      // the desk's audio lines
    int defaultCodec, defaultRate, deskCodec, deskRate;
    const char* warning;  // the refusal's line from "section", or none
  };
  // With no default lines, codec 1 at 32000 is the pair held. A single line is judged together
  // with the other half already held, so codec 4 alone is tried at 32000. Two lines are judged
  // only after both are read, so codec 2 at 16000 passes in spite of its first line.
  const Case cases[] = {
      {"", "AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 16000\r\nAUDIO_CODEC = 6\r\n", 1, 32000, 1, 32000,
       "section [desk]: AUDIO_CODEC 6 (GSM) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 16000 cannot be created "
       "here; the client keeps AUDIO_CODEC 1 (Speex CELP) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 32000"},
      {"", "AUDIO_CODEC = 2\r\nAUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 16000\r\n", 1, 32000, 2, 16000, nullptr},
      {"", "AUDIO_CODEC = 4\r\n", 1, 32000, 1, 32000,
       "[desk]: AUDIO_CODEC 4 (G.711 u-Law PCM) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 32000 cannot"},
      {"", "AUDIO_CODEC = 2\r\nAUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 8000\r\n", 1, 32000, 1, 32000, "G.722 ADPCM) at"},
      {"", "AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 44100\r\n", 1, 32000, 1, 32000,
       "AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 44100 cannot"},
      {"", "AUDIO_CODEC = 10\r\nAUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 48000\r\n", 1, 32000, 10, 48000, nullptr},
      {"AUDIO_CODEC = 2\r\nAUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 8000\r\n", "", 1, 32000, 1, 32000,
       "section [ORUN_CLIENT_DEFAULTS]: AUDIO_CODEC 2 (G.722 ADPCM) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ "
       "8000 cannot be created here; the client defaults keep AUDIO_CODEC 1 (Speex CELP) at "
       "AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 32000"},
      // The desk starts from the defaults' GSM at 8 kHz and keeps that pair.
      {"AUDIO_CODEC = 6\r\nAUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 8000\r\n", "AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 32000\r\n", 6,
       8000, 6, 8000, "the client keeps AUDIO_CODEC 6 (GSM) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 8000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.defaults) + c.desk);
    // A new capture for each case keeps the counts below from including refusals logged by earlier
    // cases.
    test::CTraceCapture trace;
    // The buffer size stands after the codec and rate lines, so the check for 60 shows that going
    // back to the held pair undoes nothing else in the section.
    auto config = Read(File("[ORUN_CLIENT_DEFAULTS]\r\n" + std::string(c.defaults) +
                            Desk(std::string(c.desk) + "AUDIO_JITTER_BUFFER_SIZE_IN_MS = 60\r\n")));
    const tagAudioSettings& defaults = config->AudioSettings().Default();
    const tagAudioSettings& desk = *config->AudioSettings().Get(0);
    EXPECT_EQ(defaults.codec, c.defaultCodec);
    EXPECT_EQ(defaults.encodeSampleRateHz, c.defaultRate);
    EXPECT_EQ(desk.codec, c.deskCodec);
    EXPECT_EQ(desk.encodeSampleRateHz, c.deskRate);
    EXPECT_EQ(desk.jitterBufferSizeMs, 60);
    // At most one refusal is expected per case. When the defaults are refused, the desk starts
    // from the pair they went back to and must not cause a second message.
    EXPECT_EQ(trace.Count("Configuration file section ["), c.warning ? 1 : 0);
    if (c.warning) {
      EXPECT_EQ(trace.Count(c.warning), 1);
    }
  }
  // A label made a client without a type starts from the defaults, as a
  // client of an unknown type does: its whole audio record, so what it
  // writes reads back the same.
  test::CTraceCapture trace;
  auto config = Read(File("[odd]\r\nLABEL_ID = 10003\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 2\r\n"));
  const tagAudioSettings& odd = *config->AudioSettings().Get(2);
  const tagAudioSettings& defaults = config->AudioSettings().Default();
  EXPECT_EQ(odd.codec, 1);
  EXPECT_EQ(odd.encodeSampleRateHz, 32000);
  // Compared with the defaults rather than with fixed numbers, because the point is that the whole
  // record was copied and not just the codec pair.
  EXPECT_EQ(odd.framesPerPacket, defaults.framesPerPacket);
  EXPECT_EQ(odd.jitterBufferSizeMs, defaults.jitterBufferSizeMs);
  EXPECT_EQ(trace.Count("section [odd]: AUDIO_CODEC"), 0) << "no codec of a zeroed record to refuse";
}

// A later read updates the labels it knows and nothing else.
TEST_F(ConfigurationReaderRules, ALaterReadUpdatesKnownLabelsSkipsNewSectionsAndKeepsTheCounts) {
  auto config = Read(File(kLines + Desk("DESCRIPTION = \"first\"\r\n") + Phone("")));
  ASSERT_EQ(config->LocalKindCount(kKindClient), 2);
  ASSERT_EQ(config->LocalKindCount(kKindPartyLine), 2);
  // Taken after the first read, this is the baseline that both later reads have to leave
  // unchanged.
  const int records = config->RecordCount();

  // The file is written directly here because the Read helper would make a new configuration, and
  // this test needs the existing one to meet the changed file.
  ASSERT_TRUE(WriteFileAtomic(
      m_path, File(kLines + Desk("DESCRIPTION = \"second\"\r\nAUDIO_CODEC = 9\r\n") +
                   Phone("SELECTOR_NAME = \"Lobby\"\r\n") +
                   "[newcomer]\r\nLABEL_ID = 10050\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 7\r\n"
                   "LABEL_TYPE = DSK_DESKTOP_PANEL\r\n"
                   "[line9]\r\nLABEL_ID = 10019\r\nLABEL_CATEGORY = ORUN_PARTY_LINE\r\nLABEL_INDEX = 9\r\n")));
  ASSERT_TRUE(config->ReloadConfigurationFile());
  EXPECT_EQ(config->GetDescription(kDesk), "second");
  EXPECT_EQ(config->AudioSettings().Get(0)->codec, 9);
  EXPECT_EQ(config->GetLabelText(kPhone, 0, false), "Lobby");
  EXPECT_EQ(config->GetLabelRecord(10050), nullptr) << "a section new since the first read is skipped";
  EXPECT_EQ(config->GetLabelRecord(10019), nullptr);
  // The skipped sections carry indexes 7 and 9. Neither may raise a count, or loops over clients
  // and party lines would reach numbers with no label behind them.
  EXPECT_EQ(config->LocalKindCount(kKindClient), 2);
  EXPECT_EQ(config->LocalKindCount(kKindPartyLine), 2);
  EXPECT_EQ(config->RecordCount(), records);

  // A third read of the same file changes nothing more.
  ASSERT_TRUE(config->ReloadConfigurationFile());
  EXPECT_EQ(config->LocalKindCount(kKindClient), 2);
  EXPECT_EQ(config->RecordCount(), records);
}

}  // namespace
}  // namespace orun
