// Command files against a real Crossbar: a file due two seconds after it is
// found (over 1 MiB, its words separated by tabs) sets a blocked-listen bit
// and adds a Portlink device to a party line through the console's real
// session; a second console sees the bit
// and the member; the file is gone from the folder; Crossbar's saved
// configuration holds the blocked listen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/base/LittleEndian.h"
#include "common/link/CLink.h"
#include "overseer/CCommandFiles.h"
#include "overseer/CConsoleViewLink.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

const std::string kCommandFilesSystem =
    "[desk1]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\n"
    "SELECTOR_NAME = \"Desk One\"\nLOGIN_NAME = \"desk1\"\nLOGIN_PASSWORD = \"one\"\n"
    "[wire]\nLABEL_ID = 10002\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 1\nLABEL_TYPE = PTX_FOUR_WIRE_INTERFACE\n"
    "SELECTOR_NAME = \"Wire\"\nLOGIN_NAME = \"wire\"\nLOGIN_PASSWORD = \"two\"\n"
    "[pl1]\nLABEL_ID = 10010\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 0\nSELECTOR_NAME = \"Line One\"\n";

TEST(CommandFilesAgainstCrossbar, ADueFileChangesTheServerAndIsDeleted) {
  test::CTempFolder folder;
  test::CCrossbar crossbar(folder, "crossbar", kCommandFilesSystem);
  test::CConsole console("Commands", crossbar.port);
  test::CConsole watcher("Watcher", crossbar.port);
  ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << crossbar.process.LogTail();
  ASSERT_EQ(watcher.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn);
  const std::string commands = folder / "Command Files/";
  ASSERT_TRUE(CreateFolders(commands));
  // Words separated by tabs and runs of blanks; over 1 MiB, of which only the
  // first 20,000 bytes count (a command behind them would refuse the file).
  std::string commandText = "DESCRIPTION: night shift\r\nFILE_VERSION: 1\r\nTIME_RELATIVE: 0:0:2\r\n"
                     "BLOCKED_LISTEN:\tSET\tdesk1\tfrom\twire\r\n"
                     "PARTY_LINE: ADD  TALK&LISTEN \t to wire on _pl.0_\r\n";
  commandText += ";" + std::string(CCommandFile::kMaxBytes, '-') + "\r\n";
  while (commandText.size() <= (1u << 20)) commandText += "BLOCKED_LISTEN: SET nobody from nowhere\r\n";
  ASSERT_TRUE(WriteFileAtomic(commands + "change.txt", commandText, nullptr, 0600));
  CConsoleViewLink link(console.session);
  CCommandFiles files(commands, link, console.store);
  files.CheckFileUpdates();
  ASSERT_EQ(files.Files().size(), 1u);
  ASSERT_TRUE(files.Files().front()->IsValid());
  const std::uint64_t found = MonotonicMs();
  std::uint64_t nextSecond = found + 1000;
  ASSERT_TRUE(console.Pump([&] {
    if (MonotonicMs() >= nextSecond) {  // the main window's timer 10002
      nextSecond += 1000;
      files.CheckFileUpdates();
      (void)files.CheckFileProcessing();
    }
    return !FileExists(commands + "change.txt") && console.session.PendingRequests() == 0 &&
           !console.session.HasUnsentMessages();
  }));
  EXPECT_GE(MonotonicMs() - found, 1000u);  // not before it was due
  EXPECT_TRUE(files.Files().empty());

  // The other console reads the server's sets. Its link is not the one the
  // changes came on, and the server keeps no order between two links: it
  // asks again until the changes show, for at most two seconds.
  int blocked = -1, members = -1, member = -1, mode = -1;
  int owner = 0;
  const std::uint64_t askedUntil = MonotonicMs() + 2000;
  do {
    blocked = members = member = mode = -1;
    ASSERT_TRUE(watcher.session.Request(&owner, MessageId::ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST, 0, nullptr, 0,
                                        MessageId::ADMIN_BLOCKED_LISTEN_RESPONSE, 0, [&](const ConsoleMessage* reply) {
                                          blocked = reply ? reply->payload.at(0) : -2;
                                        }));
    ASSERT_TRUE(watcher.session.Request(&owner, MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, 10010, nullptr, 0,
                                        MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 10010,
                                        [&](const ConsoleMessage* reply) {
                                          if (reply == nullptr) return void(members = -2);
                                          if (reply->payload.size() < 14) return void(members = 0);
                                          members = GetLe16(reply->payload.data() + 2);
                                          member = GetLe16(reply->payload.data() + 4);
                                          mode = reply->payload[6];
                                        }));
    ASSERT_TRUE(watcher.Pump([&] { return blocked != -1 && members != -1; }));
  } while ((members != 1 || (blocked & 0x02) == 0) && MonotonicMs() < askedUntil);
  EXPECT_EQ(blocked & 0x02, 0x02);  // client 1 in client 0's blocked-listen set
  EXPECT_EQ(members, 1);
  EXPECT_EQ(member, 1);
  EXPECT_EQ(mode, 3);

  // Crossbar, stopped, has saved the change in its configuration file.
  crossbar.process.Stop();
  const std::string saved = ReadWholeFile(crossbar.DataFolder() + "/SystemConfiguration.txt").value_or("");
  const std::string text = saved.rfind("\xFF\xFE", 0) == 0 ? Utf16ToUtf8(LeBytesToUtf16(saved.substr(2))) : saved;
  const std::size_t desk = text.find("[desk1]");
  ASSERT_NE(desk, std::string::npos) << text;
  const std::size_t set = text.find("BLOCKED_LISTEN", desk);
  ASSERT_NE(set, std::string::npos) << text.substr(desk, 800);
  EXPECT_LT(set, text.find("[wire]", desk)) << text.substr(desk, 800);
  CLink::ShutdownLinks();
}

}  // namespace
}  // namespace orun
