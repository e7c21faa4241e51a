/*
 * Feeds argument lists to ParseDesksetCommandLine() and checks the resulting fields, the usage
 * notes and the words kept for a relaunch. Most tests write a command line as one string, which
 * Split() turns into arguments and Join() turns back for comparison. Further tests follow the
 * parsed result into RelaunchCommandLine() and into a profile through WriteImposedSettings(). A
 * last test throws random words at the parser and checks only its limits.
 */
#include "deskset/DesksetCommandLine.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// Puts a program path in front, as in a real argument list, so an empty text gives that one word.
// Words are parted at each single space, and two spaces in a row would give an empty argument.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words{"/opt/orun/deskset"};
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(' ', start);
    // For the last word end is npos; substr() cuts the huge length to what is left, and the loop
    // then stops.
    words.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return words;
}

// Starts at index 1 to leave out the program path, so the tables need not repeat it.
std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
  return text;
}

TEST(DesksetCommandLine, OptionsAsATable) {
  struct Row {
    const char* line;
    const char* flags;  // d: debug, c: no call notification, n: no controls, g: group ptt, s: no sound, i: ipc
    std::uint8_t model;
    const char* profile;
    const char* address;
    std::uint32_t port;
    const char* name;
    const char* password;  // nullptr: none
    const char* kept;
  };
  // Without options the model is 10 and the port 0. A port of 70000 or "12x" is not taken and the
  // port stays 0, yet both words are kept. The password and its option never appear in the kept
  // words, even when the value is missing, while "/profile" without a value is kept.
  const Row rows[] = {
      {"", "", 10, "", "", 0, "", nullptr, ""},
      {"/debug /NOCONTROLS /GroupPTT /nodirectsound /IPC_Enable", "dngsi", 10, "", "", 0, "", nullptr,
       "/debug /NOCONTROLS /GroupPTT /nodirectsound /IPC_Enable"},
      {"/NoCallNotification", "c", 10, "", "", 0, "", nullptr, "/NoCallNotification"},
      {"/nocallnotification", "c", 10, "", "", 0, "", nullptr, "/nocallnotification"},
      {"/QX20", "", 13, "", "", 0, "", nullptr, "/QX20"},
      {"/qx21 /Qx40", "", 22, "", "", 0, "", nullptr, "/qx21 /Qx40"},
      {"/Profile Studio-B", "", 10, "Studio-B", "", 0, "", nullptr, "/Profile Studio-B"},
      {"/IP_ADDRESS Crossbar.Example /ip_port 2000", "", 10, "", "Crossbar.Example", 2000, "", nullptr,
       "/IP_ADDRESS Crossbar.Example /ip_port 2000"},
      {"/ip_port 0", "", 10, "", "", 0, "", nullptr, "/ip_port 0"},
      {"/ip_port 0 /ip_address 10.0.0.1", "", 10, "", "10.0.0.1", 0, "", nullptr, "/ip_port 0 /ip_address 10.0.0.1"},
      {"/ip_port 70000", "", 10, "", "", 0, "", nullptr, "/ip_port 70000"},
      {"/ip_port 12x", "", 10, "", "", 0, "", nullptr, "/ip_port 12x"},
      {"/login_name Alice /LOGIN_PASSWORD PassWord", "", 10, "", "", 0, "Alice", "PassWord", "/login_name Alice"},
      {"/login_password secret", "", 10, "", "", 0, "", "secret", ""},
      {"/login_name abcdefghijklmnopqrstuvwxyz", "", 10, "", "", 0, "abcdefghijklmnopqrst", nullptr,
       "/login_name abcdefghijklmnopqrstuvwxyz"},
      // Twenty characters are cut on a character, not in the middle of "é".
      {"/login_name ééééééééééééééééééééé", "", 10, "", "", 0, "éééééééééééééééééééé", nullptr,
       "/login_name ééééééééééééééééééééé"},
      {"/debug /profile", "d", 10, "", "", 0, "", nullptr, "/debug /profile"},
      {"/login_name bob /login_password", "", 10, "", "", 0, "bob", nullptr, "/login_name bob"},
      {"/unknown value /qx99 /debug", "d", 10, "", "", 0, "", nullptr, "/unknown value /qx99 /debug"},
      // A value is taken whatever it looks like, even an option's name.
      {"/profile /debug", "", 10, "/debug", "", 0, "", nullptr, "/profile /debug"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const DesksetCommandLine line = ParseDesksetCommandLine(Split(row.line), std::nullopt);
    // The letters are joined in the fixed order d, c, n, g, s, i, whatever the order on the
    // command line, so the table's flags must be written in that order.
    const std::string flags = std::string(line.debug ? "d" : "") + (line.noCallNotification ? "c" : "") +
                              (line.noControls ? "n" : "") + (line.groupPtt ? "g" : "") +
                              (line.noDirectSound ? "s" : "") + (line.ipcEnable ? "i" : "");
    EXPECT_EQ(flags, row.flags);
    EXPECT_EQ(line.panelModel, row.model);
    EXPECT_EQ(line.profile, row.profile);
    EXPECT_EQ(line.serverAddress, row.address);
    EXPECT_EQ(line.dataPort, row.port);
    EXPECT_EQ(line.loginName, row.name);
    // A missing password is not the same as an empty one, so its presence is checked before its
    // value is read.
    EXPECT_EQ(line.loginPassword.has_value(), row.password != nullptr);
    if (row.password) {
      EXPECT_EQ(*line.loginPassword, row.password);
    }
    EXPECT_EQ(Join(line.keptCommandLine), row.kept);
    EXPECT_EQ(line.programPath, "/opt/orun/deskset");
    // The folder is the program path up to its last slash, without the slash.
    EXPECT_EQ(line.programFolder, "/opt/orun");
  }
}

// What the program refuses or answers with its usage: the first argument
// no option takes, as given; a value is never taken for an option.
TEST(DesksetCommandLine, NotesHelpAndTheFirstUnknownArgument) {
  struct Row {
    const char* line;
    bool help;
    const char* unknown;  // nullptr: none
  };
  // Help and the unknown argument are noted separately, so "-h /nothing" sets both, and "studio"
  // does not keep the later "--help" from being seen. In the first row "-h" is the password's
  // value and asks for nothing.
  const Row rows[] = {
      {"/DEBUG /QX20 /IPC_Enable /nodirectsound /login_name a /login_password -h", false, nullptr},
      {"/qx99 /Unknown", false, "/qx99"},
      {"/profile --help /ip_address -h", false, nullptr},
      {"-h /nothing", true, "/nothing"},
      {"studio --help", true, "studio"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const CommandLineUsage usage = ParseDesksetCommandLine(Split(row.line), std::nullopt).usage;
    EXPECT_EQ(usage.helpAsked, row.help);
    EXPECT_EQ(usage.unknownOption.has_value(), row.unknown != nullptr);
    if (row.unknown) {
      EXPECT_EQ(*usage.unknownOption, row.unknown);
    }
  }
}

TEST(DesksetCommandLine, LongValuesAreCutToTheirLimits) {
  // Eighty one-byte characters are longer than each of the three limits, so every value must come
  // out at exactly its limit.
  const std::string longText(80, 'x');
  const DesksetCommandLine line = ParseDesksetCommandLine(
      {"deskset", "/profile", longText, "/ip_address", longText, "/login_password", longText}, std::nullopt);
  EXPECT_EQ(line.profile.size(), CProfileSettings::kMaxProfileChars);
  EXPECT_EQ(line.serverAddress.size(), kMaxServerAddressChars);
  EXPECT_EQ(line.loginPassword->size(), kMaxLoginPasswordChars);
  // "deskset" has no slash, so no folder can be taken from it.
  EXPECT_EQ(line.programFolder, "");
}

// The second argument of the parser is the password from the environment. It wins over "old" from
// the option, and neither one is left in the kept words.
TEST(DesksetCommandLine, TheEnvironmentPasswordTakesThePlaceOfTheOption) {
  const DesksetCommandLine line =
      ParseDesksetCommandLine({"deskset", "/login_name", "alice", "/login_password", "old"}, "fromUpdate");
  EXPECT_EQ(*line.loginPassword, "fromUpdate");
  EXPECT_EQ(Join(line.keptCommandLine), "/login_name alice");
  // The relaunch hands the password on, for the launch to put in its environment.
  EXPECT_EQ(Join(RelaunchCommandLine(line)), "/login_name alice /login_password fromUpdate");
  // Without a password the relaunch line is just the kept words, with no empty password option
  // added.
  EXPECT_EQ(Join(RelaunchCommandLine(ParseDesksetCommandLine({"deskset", "/debug"}, std::nullopt))), "/debug");
}

TEST(DesksetCommandLine, ImposedSettingsReachTheProfile) {
  struct Row {
    const char* line;
    bool fixedCredentials;
    bool fixedServer;
    const char* name;
    const char* password;
    const char* address;
    std::uint32_t port;
  };
  // The login name decides about the credentials: alone it stores an empty password in place of
  // "storedPw", while a password without a name changes nothing. An address or a port other than 0
  // fixes the server, and only the part that was given is overwritten: "/ip_port 2100" keeps
  // "stored.host".
  const Row rows[] = {
      {"", false, false, "stored", "storedPw", "stored.host", 1500},
      {"/login_name alice /login_password pw", true, false, "alice", "pw", "stored.host", 1500},
      {"/login_name alice", true, false, "alice", "", "stored.host", 1500},
      {"/login_password pw", false, false, "stored", "storedPw", "stored.host", 1500},
      {"/ip_port 0", false, false, "stored", "storedPw", "stored.host", 1500},
      {"/ip_port 0 /ip_address 10.1.2.3", false, true, "stored", "storedPw", "10.1.2.3", 1500},
      {"/ip_port 2100", false, true, "stored", "storedPw", "stored.host", 2100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // A new folder for each row, made before the profile, keeps one row's stored values out of the
    // next.
    test::CTempFolder temp;
    CProfileSettings::SelectProfile("");
    CProfileSettings profile;
    // Known values are stored first, so the checks can tell a setting that was overwritten from
    // one that was left alone.
    ASSERT_TRUE(profile.SetLoginCredentials("stored", "storedPw"));
    ASSERT_TRUE(profile.SetServerIPAddress("stored.host"));
    ASSERT_TRUE(profile.SetDataIpPort(1500));
    const ImposedSettings imposed = WriteImposedSettings(ParseDesksetCommandLine(Split(row.line), std::nullopt), profile);
    EXPECT_EQ(imposed.fixedCredentials, row.fixedCredentials);
    EXPECT_EQ(imposed.fixedServer, row.fixedServer);
    std::string name, password;
    profile.GetLoginCredentials(name, password);
    EXPECT_EQ(name, row.name);
    EXPECT_EQ(password, row.password);
    EXPECT_EQ(profile.GetServerIPAddress(), row.address);
    EXPECT_EQ(profile.GetDataIpPort(), row.port);
  }
}

TEST(DesksetCommandLine, RandomArgumentsNeverBreakTheParser) {
  // The seed differs in each run and is added to every failure message; put it in place of the
  // random one to repeat a failing run.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  // Besides options, the list has an empty word, a number too large for a port, and bytes that are
  // not complete UTF-8, which the cutting of long values must survive.
  const char* const words[] = {"/profile", "/ip_address", "/ip_port", "/login_name", "/login_password", "/qx20",
                               "/DEBUG", "", "\xff\xfe", "99999999999", "/", "\xc3"};
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> arguments{"deskset"};
    const int count = static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      std::string word = words[random() % std::size(words)];
      // About every third word gets up to 89 copies of one random byte, enough to reach past the
      // length limits.
      if (random() % 3 == 0) word += std::string(random() % 90, static_cast<char>(random()));
      arguments.push_back(word);
    }
    const DesksetCommandLine line = ParseDesksetCommandLine(arguments, std::nullopt);
    // The limits count characters, and a UTF-8 character takes up to four bytes, so the size in
    // bytes may be four times the limit.
    EXPECT_LE(line.loginName.size(), kMaxLoginNameChars * 4);
    EXPECT_LE(line.serverAddress.size(), kMaxServerAddressChars * 4);
    EXPECT_LE(line.dataPort, 65535u);
    // Parsing may drop words but must not add any.
    EXPECT_LE(line.keptCommandLine.size(), arguments.size());
  }
}

}  // namespace
}  // namespace orun
