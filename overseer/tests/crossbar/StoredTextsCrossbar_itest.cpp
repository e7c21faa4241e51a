// Every text an administrator can give Crossbar survives a restart exactly:
// one console writes each text key of the configuration file through the
// administration messages (labels, credentials, the master login, client
// options, system options, panel pictures), Crossbar is stopped (saving its
// file) and started again, and a new console reads every text back. Each
// text holds a double quote first and last, a comma, a single quote and a
// non-ASCII letter, and is as long as its field allows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/base/DataFile.h"
#include "common/link/CLink.h"
#include "common/records/ClientRecords.h"
#include "common/records/RecordFields.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::CConsole;

constexpr int kStoredSip = 1, kCamera = 2;
constexpr std::int16_t kSipLabel = 10002, kCameraLabel = 10003;

// The desk's selector names the trunk by its login name, which the test
// changes: the saved selector line must still find it.
const std::string kStoredTextsSystem =
    test::Client(10001, 0, "Desk", "desk", "deskpw", "SELECTOR = trunk\n") +
    test::Client(kSipLabel, kStoredSip, "Trunk", "trunk", "trunkpw", {}, "SIP_REGISTERED_TRUNK") +
    test::Client(kCameraLabel, kCamera, "Camera", "camera", "camerapw", {}, "RTSP_VIDEO_SOURCE");

// The text a field of `limit` units (UTF-16 fields) or bytes (8-bit fields,
// UTF-8) holds at most: quote, non-ASCII, comma, single quote, filler, quote.
std::string Longest(std::size_t limit, bool bytes, char filler = 'x') {
  std::string text = "\"\u00fc,'";
  const auto size = [bytes](const std::string& t) { return bytes ? t.size() : Utf8ToUtf16(t).size(); };
  while (size(text) + 1 < limit) text += filler;
  return text + "\"";
}

// Picture and sound files must exist on the server for their names to be kept.
const std::string kPicture = Longest(20, false, 'p');
const std::string kRingTone = Longest(20, false, 'r');
const std::string kAnswerSound = Longest(20, false, 'a');

// One text key: how a console puts the text into its records and sends
// them, and how a console reads it back after the restart.
struct TextKey {
  const char* key;
  std::string text;
  std::function<void(CConsole&, const std::string&)> write;
  std::function<std::string(CConsole&)> read;
};

void SendLabel(CConsole& console, std::int16_t label) {
  std::size_t size = 0;
  const tagLabelInfo* record = console.store.GetLabelRecord(label, size);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(console.session.Send(MessageId::ADMIN_CLIENT_INFO_UPDATE, static_cast<std::uint16_t>(label), record,
                                   static_cast<std::uint32_t>(size)));
}

tagLabelInfo& LabelRecord(CConsole& console, std::int16_t label) {
  std::size_t size = 0;
  return *const_cast<tagLabelInfo*>(console.store.GetLabelRecord(label, size));
}

template <std::size_t N>
TextKey LabelText(const char* key, char16_t (tagLabelInfo::*field)[N]) {
  return {key, Longest(N - 1, false),
          [field](CConsole& c, const std::string& text) {
            SetWideField(LabelRecord(c, kSipLabel).*field, text);
            SendLabel(c, kSipLabel);
          },
          [field](CConsole& c) { return WideFieldToUtf8(LabelRecord(c, kSipLabel).*field); }};
}

void SendCredentials(CConsole& console, int client) {
  tagClientCredentials* credentials = console.store.GetClientCredentials(client);
  ASSERT_NE(credentials, nullptr);
  ASSERT_TRUE(console.session.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE,
                                   static_cast<std::uint16_t>(client < 0 ? 0xFFFF : 0), credentials,
                                   sizeof *credentials));
}

TextKey CredentialText(const char* key, int client, char16_t (tagClientCredentials::*field)[21]) {
  return {key, Longest(20, false),
          [client, field](CConsole& c, const std::string& text) {
            SetWideField(c.store.GetClientCredentials(client)->*field, text);
            SendCredentials(c, client);
          },
          [client, field](CConsole& c) { return WideFieldToUtf8(c.store.GetClientCredentials(client)->*field); }};
}

// Client options travel whole; a console holds a client's only once it asked.
bool AskOptions(CConsole& console, int client) {
  int owner = 0;
  bool answered = false;
  return console.session.Request(&owner, MessageId::ADMIN_CLIENT_OPTIONS_REQUEST, static_cast<std::uint16_t>(client),
                                 nullptr, 0, MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, client,
                                 [&](const ConsoleMessage* reply) { answered = reply != nullptr; }) &&
         console.Pump([&] { return answered; });
}

tagClientOptions& Options(CConsole& console, int client) {
  std::size_t size = 0;
  return *console.store.GetClientOptionsRecord(client, size);
}

void SendOptions(CConsole& console, int client) {
  std::size_t size = 0;
  const tagClientOptions* record = console.store.GetClientOptionsRecord(client, size);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(console.session.Send(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, static_cast<std::uint16_t>(client),
                                   record, static_cast<std::uint32_t>(size)));
}

template <typename Record, std::size_t N>
TextKey NarrowOption(const char* key, int client, Record tagClientOptions::*layout, char (Record::*field)[N]) {
  return {key, Longest(N - 1, true),
          [=](CConsole& c, const std::string& text) {
            ASSERT_TRUE(AskOptions(c, client));
            SetNarrowField(Options(c, client).*layout.*field, text);
            SendOptions(c, client);
          },
          [=](CConsole& c) {
            EXPECT_TRUE(AskOptions(c, client));
            return NarrowFieldToString(Options(c, client).*layout.*field);
          }};
}

TextKey SoundOption(const char* key, WideTextBytes<21> tagSipClientOptions::*field, const std::string& name) {
  return {key, name,
          [=](CConsole& c, const std::string& text) {
            ASSERT_TRUE(AskOptions(c, kStoredSip));
            SetWideField(Options(c, kStoredSip).sip.*field, text);
            SendOptions(c, kStoredSip);
          },
          [=](CConsole& c) {
            EXPECT_TRUE(AskOptions(c, kStoredSip));
            return WideFieldToUtf8(Options(c, kStoredSip).sip.*field);
          }};
}

template <std::size_t N>
TextKey SystemText(const char* key, char (tagSystemOptions::*field)[N]) {
  return {key, Longest(N - 1, true),
          [field](CConsole& c, const std::string& text) {
            SetNarrowField(c.store.SystemOptions().*field, text);
            ASSERT_TRUE(c.session.Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, &c.store.SystemOptions(),
                                       sizeof(tagSystemOptions)));
          },
          [field](CConsole& c) { return NarrowFieldToString(c.store.SystemOptions().*field); }};
}

TextKey PictureName(const char* key, int file) {
  return {key, kPicture,
          [file](CConsole& c, const std::string& text) {
            tagUserInterfaceSettings ui = c.store.UserInterfaceSettings();
            SetWideField(ui.files[file].fileName, text);
            ASSERT_TRUE(c.store.SetUserInterfaceSettings(&ui, sizeof ui));
            ASSERT_TRUE(c.session.Send(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, 0, &ui, sizeof ui));
          },
          [file](CConsole& c) { return WideFieldToUtf8(c.store.UserInterfaceSettings().files[file].fileName); }};
}

std::vector<TextKey> TextKeys() {
  using S = tagSipClientOptions;
  return {
      LabelText("DESCRIPTION", &tagLabelInfo::description),
      LabelText("SELECTOR_NAME", &tagLabelInfo::selectorName),
      LabelText("SELECTOR_NAME_LISTEN_ONLY", &tagLabelInfo::selectorNameListenOnly),
      LabelText("EXTERNAL_NAME_LONG", &tagLabelInfo::externalNameLong),
      LabelText("EXTERNAL_NAME_SHORT", &tagLabelInfo::externalNameShort),
      CredentialText("LOGIN_NAME", kStoredSip, &tagClientCredentials::loginName),
      CredentialText("LOGIN_PASSWORD", kStoredSip, &tagClientCredentials::loginPassword),
      NarrowOption("SIP_AUTOMATIC_DIAL_SEQUENCE", kStoredSip, &tagClientOptions::sip, &S::autoDialSequence),
      NarrowOption("SIP_TARGET_USER_NAME", kStoredSip, &tagClientOptions::sip, &S::targetUserName),
      NarrowOption("SIP_TARGET_PRIMARY_HOST", kStoredSip, &tagClientOptions::sip, &S::targetPrimaryHost),
      NarrowOption("SIP_TARGET_SECONDARY_HOST", kStoredSip, &tagClientOptions::sip, &S::targetSecondaryHost),
      NarrowOption("AUTO_ANSWER_ACCESS_CODE", kStoredSip, &tagClientOptions::sip, &S::autoAnswerAccessCode),
      SoundOption("RING_TONE_FILE_NAME", &S::ringToneFileName, kRingTone),
      SoundOption("ANSWER_SOUND_FILE_NAME", &S::answerSoundFileName, kAnswerSound),
      NarrowOption("RTSP_URI", kCamera, &tagClientOptions::rtsp, &tagRtspClientOptions::rtspUri),
      SystemText("SIP_DOMAIN_NAME", &tagSystemOptions::sipDomainName),
      SystemText("GEO_MAPPING_MISSION_NAME", &tagSystemOptions::geoMappingMissionName),
      PictureName("UI_SELECTOR_WINDOW_BACKGROUND_FILENAME", 0),
      PictureName("UI_SELECTOR_BACKGROUND_FILENAME", 1),
      PictureName("UI_LOGO_FILENAME", 2),
  };
}

TEST(StoredTextsAgainstCrossbar, EveryTextKeySurvivesARestartExactly) {
  test::CTempFolder folder;
  test::CCrossbar crossbar(folder, "crossbar", kStoredTextsSystem,
                           {{"Graphics Files/" + kPicture, "picture"},
                            {"Sound Files/" + kRingTone, "ring"},
                            {"Sound Files/" + kAnswerSound, "answer"}});
  const std::vector<TextKey> keys = TextKeys();
  // The master login last: the console logs in with it after the restart.
  const std::string masterName = Longest(20, false, 'n'), masterPassword = Longest(20, false, 'w');
  {
    CConsole writer("Writer", crossbar.port);
    ASSERT_EQ(writer.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << crossbar.process.LogTail();
    for (const TextKey& key : keys) {
      SCOPED_TRACE(key.key);
      key.write(writer, key.text);
    }
    tagClientCredentials* master = writer.store.GetClientCredentials(-1);
    ASSERT_NE(master, nullptr);
    SetWideField(master->loginName, masterName);
    SetWideField(master->loginPassword, masterPassword);
    SendCredentials(writer, -1);
    ASSERT_TRUE(writer.Pump([&] { return !writer.session.HasUnsentMessages(); }));
    // Every change has reached Crossbar once a request sent after them is answered.
    ASSERT_TRUE(AskOptions(writer, kCamera));
    writer.session.Logout();
  }
  crossbar.process.Stop();
  const std::string saved = ReadWholeFile(crossbar.DataFolder() + "/SystemConfiguration.txt").value_or("");
  const std::string file = Utf16ToUtf8(LeBytesToUtf16(saved.substr(std::min<std::size_t>(2, saved.size()))));
  crossbar.Restart();

  CConsole reader("Reader", crossbar.port);
  ASSERT_EQ(reader.LogIn(masterName, masterPassword), ConsoleLoginProgress::LoggedIn)
      << crossbar.process.LogTail() << file;
  for (const TextKey& key : keys) {
    SCOPED_TRACE(key.key);
    EXPECT_EQ(key.read(reader), key.text) << file;
  }
  EXPECT_EQ(WideFieldToUtf8(reader.store.GetClientCredentials(-1)->loginName), masterName);
  // The desk's selector still names the trunk, whose login name is now the test's text.
  int owner = 0;
  bool answered = false;
  ASSERT_TRUE(reader.session.Request(&owner, MessageId::ADMIN_CLIENT_SELECTOR_ASSIGNMENTS_REQUEST, 0, nullptr, 0,
                                     MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, 0,
                                     [&](const ConsoleMessage* reply) { answered = reply != nullptr; }));
  ASSERT_TRUE(reader.Pump([&] { return answered; }));
  std::size_t size = 0;
  const tagSelectorAssignments* desk = reader.store.GetSelectorBlock(0, size);
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(int{desk->selectorCount}, 1);
  EXPECT_EQ(int{desk->entries[0].labelId}, kSipLabel) << file;
  reader.session.Logout();
  CLink::ShutdownLinks();
}

}  // namespace
}  // namespace orun
