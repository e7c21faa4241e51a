/*
 * Feeds argument lists, program path first, to ParsePortlinkCommandLine and checks the profile,
 * the debug flag, the usage notes and the command line kept for a restart. Key matching, length
 * limits and lists with missing parts are covered.
 */
#include "portlink/PortlinkCommandLine.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

TEST(PortlinkCommandLine, KeysInAnyCaseNamesInTheirOwn) {
  struct Case {
    std::vector<std::string> arguments;
    std::string profile;
    bool debug;
    bool refused;
  };
  // The argument after the profile key is its value even if it looks like a key: in the third case
  // "/debug" is the profile, and debug is on because of the earlier "/Debug". A name of 50
  // characters passes; one of 51 is refused but still returned whole.
  const Case cases[] = {
      {{"/opt/orun/portlink"}, "", false, false},
      {{"/opt/orun/portlink", "/PROFILE", "Studio"}, "Studio", false, false},
      {{"/opt/orun/portlink", "/Debug", "/profile", "/debug"}, "/debug", true, false},
      {{"/opt/orun/portlink", "other", "/profile"}, "", false, false},
      {{"/opt/orun/portlink", "/profile", std::string(50, 'p')}, std::string(50, 'p'), false, false},
      {{"/opt/orun/portlink", "/profile", std::string(51, 'p')}, std::string(51, 'p'), false, true},
  };
  for (const Case& c : cases) {
    const PortlinkCommandLine parsed = ParsePortlinkCommandLine(c.arguments);
    EXPECT_EQ(parsed.profile, c.profile);
    EXPECT_EQ(parsed.debug, c.debug);
    EXPECT_EQ(!parsed.error.empty(), c.refused);
    EXPECT_EQ(parsed.programFolder, "/opt/orun");
  }
}

TEST(PortlinkCommandLine, NotesHelpAndTheFirstUnknownArgument) {
  // Here "--help" is the profile's name, so it does not count as asking for help.
  const PortlinkCommandLine known = ParsePortlinkCommandLine({"portlink", "/DEBUG", "/Profile", "--help"});
  EXPECT_FALSE(known.usage.helpAsked);
  EXPECT_FALSE(known.usage.unknownOption);
  const PortlinkCommandLine unknown = ParsePortlinkCommandLine({"portlink", "/ip_address", "-h", "/x"});
  EXPECT_TRUE(unknown.usage.helpAsked);
  EXPECT_EQ(unknown.usage.unknownOption.value_or(""), "/ip_address");
}

TEST(PortlinkCommandLine, KeepsTheQuotedCommandLineForTheRestartCutAt260) {
  const PortlinkCommandLine parsed = ParsePortlinkCommandLine({"/opt/orun/portlink", "/profile", "Studio A"});
  EXPECT_EQ(parsed.commandLine, "\"/opt/orun/portlink\" /profile Studio A");
  EXPECT_EQ(parsed.programPath, "/opt/orun/portlink");
  const PortlinkCommandLine longOne = ParsePortlinkCommandLine({"portlink", std::string(300, 'x')});
  // The quoted program name and a space take 11 characters, so 249 of the 300 are kept.
  EXPECT_EQ(longOne.commandLine.size(), 260u);
  // A program path without a slash gives the current folder.
  EXPECT_EQ(longOne.programFolder, ".");
  EXPECT_TRUE(ParsePortlinkCommandLine({}).programPath.empty());
}

}  // namespace
}  // namespace orun
