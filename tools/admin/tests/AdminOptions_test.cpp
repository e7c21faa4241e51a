// The administration client's command line: every option, the message
// specifications it sends, and a clear refusal of everything else.
#include <gtest/gtest.h>

#include <random>

#include "common/base/CSoftwareVersion.h"
#include "common/net/ApplicationIds.h"
#include "tools/admin/AdminOptions.h"

namespace orun {
namespace {

// Checks how ParseAdminOptions turns a command line into AdminOptions, and how ParseAdminSend
// reads one message specification. The first test covers defaults and accepted values, the second
// covers refusals, and the third feeds random text. In each, a refusal has to come with an error
// text. The first test parses into one options object again and again, so it also shows that a
// parse does not keep the messages of the one before.
TEST(AdminOptions, ReadsEveryOptionAndKeepsTheDefaults) {
  AdminOptions options;
  std::string error;
  ASSERT_TRUE(ParseAdminOptions({"--port", "4000"}, options, error)) << error;
  EXPECT_EQ(options.applicationId, kApplicationIdOverseer);
  EXPECT_FALSE(options.panel);
  EXPECT_EQ(options.packedVersion, CSoftwareVersion(4, 3, 3, 1, SoftwarePlatform::WindowsX86).GetPacked());
  EXPECT_EQ(options.loginBytes, 108);
  EXPECT_EQ(options.attempts, 1);
  EXPECT_TRUE(options.login);
  EXPECT_EQ(options.waitForCount, 0);

  ASSERT_TRUE(ParseAdminOptions({"--port", "4000", "--host", "10.0.0.2", "--app", "panel", "--version", "3.2.0.10",
                                 "--name", "", "--password", "pw", "--login-bytes", "107", "--attempts", "5",
                                 "--no-login", "--print-burst", "--save-burst", "2005@options.bin", "--send",
                                 "1008=11 27 01 00", "--send",
                                 "6014:7@file.bin", "--wait-for", "2010:3", "--listen-ms", "0", "--timeout-ms", "100"},
                                options, error))
      << error;
  EXPECT_EQ(options.host, "10.0.0.2");
  EXPECT_EQ(options.applicationId, kApplicationIdDeskset);
  EXPECT_TRUE(options.panel);
  CSoftwareVersion version;
  version.SetPacked(options.packedVersion);
  EXPECT_TRUE(version.IsOlderThan(3, 2, 0, 11));
  EXPECT_FALSE(version.IsOlderThan(3, 2, 0, 10));
  // An empty name is a value of its own and must be accepted, not taken as a missing argument.
  EXPECT_EQ(options.name, "");
  EXPECT_EQ(options.loginBytes, 107);
  EXPECT_EQ(options.attempts, 5);
  EXPECT_FALSE(options.login);
  EXPECT_TRUE(options.printBurst);
  EXPECT_EQ(options.saveBurstId, 2005);
  // Without ":P" the parameter stays -1, a value no 16-bit parameter can have, so 0 remains usable
  // as a real one.
  EXPECT_EQ(options.saveBurstParameter, -1);
  EXPECT_EQ(options.saveBurstFile, "options.bin");
  ASSERT_EQ(options.sends.size(), 2u);
  EXPECT_EQ(options.sends[0].id, 1008);
  // Spaces between the hex pairs are skipped: "11 27 01 00" gives four bytes.
  EXPECT_EQ(options.sends[0].payload, (std::vector<std::uint8_t>{0x11, 0x27, 0x01, 0x00}));
  EXPECT_EQ(options.sends[1].id, 6014);
  EXPECT_EQ(options.sends[1].parameter, 7);
  EXPECT_EQ(options.sends[1].file, "file.bin");
  EXPECT_EQ(options.waitForId, 2010);
  EXPECT_EQ(options.waitForCount, 3);

  ASSERT_TRUE(ParseAdminOptions({"--port", "1", "--app", "0x28CFA05A", "--domain", "--send", "2005="}, options, error));
  EXPECT_EQ(options.applicationId, 0x28CFA05Au);
  EXPECT_TRUE(options.domain);
  // The object still held the 1008 message of the previous parse. Index 0 with an empty payload is
  // right only if the parser dropped it. It also shows that "2005=" is a valid message without
  // payload.
  EXPECT_TRUE(options.sends[0].payload.empty());

  ASSERT_TRUE(ParseAdminOptions({"--port", "1", "--save-burst", "2010:10001@label.bin"}, options, error));
  EXPECT_EQ(options.saveBurstId, 2010);
  EXPECT_EQ(options.saveBurstParameter, 10001);
  EXPECT_EQ(options.saveBurstFile, "label.bin");
}

TEST(AdminOptions, RefusesWhatItCannotUse) {
  // Many rows sit just past a limit: ports 0 and 65536, nine hex digits for a 32-bit id, a name of
  // 21 characters, 109 login bytes where 108 is the default, and a time-out of 99 where 100 is
  // accepted above. The last ones pair options that are refused only in combination, such as a
  // panel with --domain.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--port"},
      {"--port", "0"},
      {"--port", "65536"},
      {"--port", "1", "--host", "localhost"},
      {"--port", "1", "--app", "console"},
      {"--port", "1", "--app", "0x"},
      {"--port", "1", "--app", "0x123456789"},
      {"--port", "1", "--app", "0xZZ"},
      {"--port", "1", "--version", "4.3.3"},
      {"--port", "1", "--version", "16.0.0.0"},
      {"--port", "1", "--version", "4.3.3.4096"},
      {"--port", "1", "--version", "4.3.3.1.0"},
      {"--port", "1", "--name", "twenty-one characters"},
      {"--port", "1", "--login-bytes", "0"},
      {"--port", "1", "--login-bytes", "109"},
      {"--port", "1", "--attempts", "11"},
      {"--port", "1", "--send", "6004"},
      {"--port", "1", "--send", "65536=00"},
      {"--port", "1", "--send", "6004:=00"},
      {"--port", "1", "--send", "6004=0"},
      {"--port", "1", "--send", "6004=0g"},
      {"--port", "1", "--send", "6004@"},
      {"--port", "1", "--wait-for", "2010:0"},
      {"--port", "1", "--save-burst", "2005"},
      {"--port", "1", "--save-burst", "2005@"},
      {"--port", "1", "--save-burst", "0@file.bin"},
      {"--port", "1", "--save-burst", "2010:x@file.bin"},
      {"--port", "1", "--listen-ms", "-1"},
      {"--port", "1", "--timeout-ms", "99"},
      {"--port", "1", "--app", "panel", "--domain"},
      {"--port", "1", "--console", "--app", "panel"},
      {"--port", "1", "--console", "--print-burst"},
      {"--port", "1", "--console", "--wait-for", "6005"},
      {"--port", "1", "--unknown"},
  };
  for (const auto& arguments : cases) {
    // Fresh objects for each row, so an error text left by one refusal cannot satisfy the check of
    // the next.
    AdminOptions options;
    std::string error;
    // The last argument names the failing row. The first row is empty, and back() on an empty
    // vector is undefined.
    EXPECT_FALSE(ParseAdminOptions(arguments, options, error)) << (arguments.empty() ? "" : arguments.back());
    EXPECT_FALSE(error.empty());
  }
}

TEST(AdminOptions, RandomMessageSpecificationsNeverCrash) {
  std::mt19937 random(31);
  // Mostly hex digits and the separators of the grammar, so a fair share of the texts gets past
  // the first checks.
  const std::string alphabet = "0123456789abcdefABCDEF:=@ x-.";
  for (int i = 0; i < 5000; ++i) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    AdminSend send;
    std::string error;
    if (ParseAdminSend(text, send, error)) {
      EXPECT_TRUE(error.empty());
      // A file name can only come from the "@" form, so a result with a file needs that character
      // in its text.
      EXPECT_TRUE(send.file.empty() || text.find('@') != std::string::npos);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace orun
