// Overseer's command line as a table, and what it writes into the profile.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "overseer/CConsoleSettings.h"
#include "overseer/ConsoleCommandLine.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// Builds the argument list as a program receives it, with the program's path as word 0. Words are
// cut at white space, so a value in these tables cannot contain a space; an empty line gives the
// path alone.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words{"/opt/orun/overseer"};
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Starts at word 1 to leave out the program's path, which makes the result comparable with the
// line given to Split.
std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
  return text;
}

TEST(ConsoleCommandLine, OptionsAsATable) {
  // The kept column is the command line without the password option and its value; everything else
  // stays in its order and spelling, even unknown options. "/login_name op /Login_Password secret
  // /Debug" keeps "/login_name op /Debug". A password without a name does not count as a login,
  // nor port 0 as a server. Option names match in any case.
  struct Row {
    const char* line;
    bool debug, debugLog, loginGiven, serverGiven;
    const char* profile;
    const char* kept;
  };
  const Row rows[] = {
      {"", false, false, false, false, "", ""},
      {"/DEBUG /debuglog", true, true, false, false, "", "/DEBUG /debuglog"},
      {"/Profile Night /ip_port 0", false, false, false, false, "Night", "/Profile Night /ip_port 0"},
      {"/ip_port 1200", false, false, false, true, "", "/ip_port 1200"},
      {"/IP_ADDRESS crossbar.local", false, false, false, true, "", "/IP_ADDRESS crossbar.local"},
      {"/login_name op", false, false, true, false, "", "/login_name op"},
      {"/login_password secret", false, false, false, false, "", ""},
      {"/login_name op /Login_Password secret /Debug", true, false, true, false, "", "/login_name op /Debug"},
      {"/unknown /profile", false, false, false, false, "", "/unknown /profile"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // nullopt means that no password came from the environment.
    const ConsoleCommandLine line = ParseConsoleCommandLine(Split(row.line), std::nullopt);
    EXPECT_EQ(line.debug, row.debug);
    EXPECT_EQ(line.debugLog, row.debugLog);
    EXPECT_EQ(line.LoginGiven(), row.loginGiven);
    EXPECT_EQ(line.ServerGiven(), row.serverGiven);
    EXPECT_EQ(line.profile, row.profile);
    EXPECT_EQ(Join(line.keptCommandLine), row.kept);
    // The folder is the first word without its last path component.
    EXPECT_EQ(line.programFolder, "/opt/orun");
  }
}

TEST(ConsoleCommandLine, NotesHelpAndTheFirstUnknownArgument) {
  // The -h follows /Profile and is taken as the profile's name, so it must not count as a request
  // for help.
  const ConsoleCommandLine known = ParseConsoleCommandLine(Split("/DebugLog /DEBUG /Profile -h"), std::nullopt);
  EXPECT_FALSE(known.usage.helpAsked);
  EXPECT_FALSE(known.usage.unknownOption);
  // Deskset's own options are not the console's.
  const ConsoleCommandLine unknown = ParseConsoleCommandLine(Split("/nocontrols --help /qx20"), std::nullopt);
  EXPECT_TRUE(unknown.usage.helpAsked);
  EXPECT_EQ(unknown.usage.unknownOption.value_or(""), "/nocontrols");
}

// A port or address the console cannot use is refused with the usage and
// never reaches the profile.
TEST(ConsoleCommandLine, RefusesAServerItCannotUse) {
  struct Row {
    const char* line;
    const char* refusal;  // nullptr: taken
  };
  // A refusal repeats the option as it was typed, /IP_ADDRESS included. Port 0 is taken although
  // the text names 1 to 65535, because it means "leave the port as it is". Only text that looks
  // like a dotted address is held to the IPv4 rules; a host name passes.
  const Row rows[] = {
      {"/ip_port 70000", "/ip_port 70000 is not a port (1 to 65535)"},
      {"/ip_port abc", "/ip_port abc is not a port (1 to 65535)"},
      {"/ip_port -1", "/ip_port -1 is not a port (1 to 65535)"},
      {"/ip_port", "/ip_port needs a value"},
      {"/IP_ADDRESS", "/IP_ADDRESS needs a value"},
      {"/ip_address 999.1.1.1", "/ip_address 999.1.1.1 is not an IPv4 address"},
      {"/ip_address 10.1.2.3 /ip_port 65535", nullptr},
      {"/ip_address crossbar.local /ip_port 0", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const ConsoleCommandLine line = ParseConsoleCommandLine(Split(row.line), std::nullopt);
    // The placeholder stands for "no refusal" on both sides, so one comparison covers both kinds
    // of row.
    EXPECT_EQ(line.usage.refusedValue.value_or("(taken)"), row.refusal ? row.refusal : "(taken)");
    // Taken rows stop here, since writing them would rightly change the profile checked below.
    if (row.refusal == nullptr) continue;
    // Declared before the settings so that the folder outlives them; locals are destroyed in
    // reverse order.
    test::CTempFolder folder;
    CConsoleSettings settings("Refused");
    (void)settings.SetServerIPAddress("10.9.9.9");
    WriteCommandLineSettings(line, settings);
    EXPECT_EQ(settings.GetServerIPAddress(), "10.9.9.9");
    // 1000 is the port of a profile in which none was ever stored.
    EXPECT_EQ(settings.GetDataIpPort(), 1000u);
  }
}

TEST(ConsoleCommandLine, GivenValuesReachTheProfile) {
  test::CTempFolder folder;
  CConsoleSettings settings("Given");
  (void)settings.SetPassword("old");
  // A name without a password stores an empty one; a port of 0 changes nothing.
  WriteCommandLineSettings(ParseConsoleCommandLine(Split("/login_name op /ip_port 0 /ip_address 10.1.2.3"), {}),
                           settings);
  EXPECT_EQ(settings.GetUserName(), "op");
  // The "old" password must not survive next to a new user name.
  EXPECT_EQ(settings.GetPassword(), "");
  EXPECT_EQ(settings.GetServerIPAddress(), "10.1.2.3");
  EXPECT_EQ(settings.GetDataIpPort(), 1000u);
  // The password of an update's relaunch comes from the environment.
  WriteCommandLineSettings(ParseConsoleCommandLine(Split("/login_name op /login_password x /ip_port 1200"), "env"),
                           settings);
  // The environment's password wins over the "x" given on the command line.
  EXPECT_EQ(settings.GetPassword(), "env");
  EXPECT_EQ(settings.GetDataIpPort(), 1200u);
}

}  // namespace
}  // namespace orun
