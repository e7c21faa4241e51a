// Headless console sessions against a real Crossbar: master logins, the
// status each second, one console's change and deletion reaching the other,
// replies reaching the request that asked, a thousand changes from one
// session in order, the login's rejections, a domain login, the secondary when no primary
// answers, and a new login after the server went away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "client/CUpdateDialogLogic.h"

#include "common/base/LittleEndian.h"
#include "common/link/CLink.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleLoginLogic.h"
#include "overseer/CConsoleMainLogic.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleIdentity.h"
#include "overseer/tests/ConsoleWindowFakes.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::CConsole;
using test::Client;

using test::kWaitMs;

const std::string kSessionSystem =
    Client(10001, 0, "Desk One", "desk1", "one") + Client(10002, 1, "Desk Two", "desk2", "two") +
    Client(10003, 2, "Desk Three", "desk3", "three") +
    Client(10004, 3, "Off", "susp", "susppw", "OVERSEER_PRIVILEGES = STANDARD_PRIVILEGES\nLABEL_DISABLED = ON\n") +
    Client(10005, 4, "None", "none", "nonepw", "OVERSEER_PRIVILEGES = NO_PRIVILEGES\n") +
    Client(10006, 5, "Domain", "Dom.User", "unused",
           "USE_DOMAIN_AUTHENTICATION = ON\nOVERSEER_PRIVILEGES = STANDARD_PRIVILEGES\n") +
    Client(10007, 6, "Wire", "wire", "wirepw", {}, "PTX_FOUR_WIRE_INTERFACE") +
    "[pl1]\nLABEL_ID = 10010\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 0\nSELECTOR_NAME = \"Line One\"\n"
    "[pl2]\nLABEL_ID = 10011\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 1\nSELECTOR_NAME = \"Line Two\"\n";

class ConsoleSessionAgainstCrossbar : public ::testing::Test {
 protected:
  ~ConsoleSessionAgainstCrossbar() override { CLink::ShutdownLinks(); }
  test::CTempFolder m_folder;
  test::CCrossbar m_crossbar{m_folder, "crossbar", kSessionSystem};
};

TEST_F(ConsoleSessionAgainstCrossbar, TwoConsolesKeepStatusAndStoreCurrentAndRepliesReachTheirRequests) {
  test::CConsole a("A", m_crossbar.port);
  test::CConsole b("B", m_crossbar.port);
  ASSERT_EQ(a.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  ASSERT_EQ(b.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn);
  EXPECT_TRUE(a.session.HasFullPrivileges());
  EXPECT_EQ(a.session.GetAdministratorIndex(), 0xFFFF);
  EXPECT_EQ(a.Name(10002), "Desk Two");
  EXPECT_EQ(a.settings.GetUserName(), "admin");

  // The status: a new one about every second. Timed from one taken, since
  // on a busy machine those sent during the login are all read at once.
  ASSERT_TRUE(a.Pump([&] { return a.session.TakeNewStatus() > 0; }));
  const std::uint64_t start = MonotonicMs();
  int statuses = 0;
  ASSERT_TRUE(a.Pump([&] { return (statuses += a.session.TakeNewStatus()) >= 2; }));
  EXPECT_GE(MonotonicMs() - start, 700u);

  // B's change and deletion reach A's store.
  std::size_t size = 0;
  tagLabelInfo record = *b.store.GetLabelRecord(10002, size);
  SetWideField(record.selectorName, "Renamed");
  ASSERT_TRUE(b.session.Send(MessageId::ADMIN_CLIENT_INFO_UPDATE, 10002, &record, sizeof record));
  ASSERT_TRUE(b.session.Send(MessageId::ADMIN_LABEL_INFO_DELETE, 10003, nullptr, 0));
  ASSERT_TRUE(a.Pump([&] { return a.Name(10002) == "Renamed" && a.store.GetLabelRecord(10003, size) == nullptr; }));

  // Requests for two party lines and a blocked listen, each answer to its own requester.
  int owners[3];
  std::vector<int> keys(3, -2);
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(a.session.Request(&owners[i], MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST,
                                  static_cast<std::uint16_t>(10010 + i), nullptr, 0,
                                  MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 10010 + i,
                                  [&keys, i](const ConsoleMessage* reply) {
                                    keys[i] = reply ? GetLe16(reply->payload.data()) : -1;
                                  }));
  ASSERT_TRUE(a.session.Request(&owners[2], MessageId::ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST, 1, nullptr, 0,
                                MessageId::ADMIN_BLOCKED_LISTEN_RESPONSE, 1, [&keys](const ConsoleMessage* reply) {
                                  keys[2] = reply ? reply->parameter : -1;
                                }));
  ASSERT_TRUE(a.Pump([&] { return a.session.PendingRequests() == 0; }));
  EXPECT_EQ(keys, (std::vector<int>{10010, 10011, 1}));

  // A party-line update goes against this session's last answer for that
  // party line: asked first when the last answer was for another one. (A
  // device is a member of one party line at a time here.)
  const auto members = [&](std::uint16_t line) {
    int count = -1;
    EXPECT_TRUE(a.session.Request(&owners[1], MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, line, nullptr, 0,
                                  MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, line,
                                  [&count](const ConsoleMessage* reply) {
                                    count = reply ? GetLe16(reply->payload.data() + 2) : -2;
                                  }));
    EXPECT_TRUE(a.Pump([&] { return count != -1; })) << line;
    return count;
  };
  std::vector<std::uint8_t> update(4 + 10, 0);
  PutLe16(update.data() + 2, 1);
  PutLe16(update.data() + 4, 6);  // the four-wire device: panels join party lines by their own keys
  update[6] = 3;                  // talk and listen
  for (std::uint16_t line : {10011, 10010}) {
    SCOPED_TRACE(line);
    PutLe16(update.data(), line);
    ASSERT_TRUE(a.session.SendPartyLineUpdate(&owners[0], line, update.data(),
                                              static_cast<std::uint32_t>(update.size())));
    // 10011 was the last answer: sent at once; 10010 is asked first.
    EXPECT_EQ(a.session.PendingRequests(), line == 10011 ? 0u : 1u);
    ASSERT_TRUE(a.Pump([&] { return a.session.PendingRequests() == 0; }));
    EXPECT_EQ(members(line), 1);
  }

  // A thousand changes from one click: none lost, the last one counts.
  for (int i = 0; i < 1000; ++i) {
    SetWideField(record.selectorName, "N" + std::to_string(i));
    ASSERT_TRUE(b.session.Send(MessageId::ADMIN_CLIENT_INFO_UPDATE, 10002, &record, sizeof record)) << i;
  }
  EXPECT_GT(b.session.WaitingMessages(), 0u);  // more than the queue holds
  ASSERT_TRUE(b.Pump([&] { return b.session.WaitingMessages() == 0; }));
  ASSERT_TRUE(a.Pump([&] { return a.Name(10002) == "N999"; }));
  EXPECT_TRUE(a.session.CheckConnection());
  EXPECT_TRUE(b.session.CheckConnection());
}

TEST_F(ConsoleSessionAgainstCrossbar, RejectionsADomainLoginTheSecondaryAndALoginAfterTheServerWentAway) {
  const std::pair<const char*, const char*> refused[] = {
      {"susp", "Login privelege has been disabled!"},
      {"none", "No administative priveleges assigned!"},
      {"admin", "Provided user name and/or password is invalid!"},
  };
  test::CConsole first("First", m_crossbar.port);
  for (const auto& [name, text] : refused) {
    SCOPED_TRACE(name);
    const std::string password = std::string(name) == "admin" ? "wrong" : std::string(name) + "pw";
    EXPECT_EQ(first.LogIn(name, password), ConsoleLoginProgress::Failed) << m_crossbar.process.LogTail();
    EXPECT_EQ(first.session.GetErrorText(), text);
    EXPECT_EQ(first.session.GetState(), ConsoleSessionState::Failed);
  }

  // A domain login: the name, enciphered for this link's port, where the password goes.
  test::CConsole domain("Domain", m_crossbar.port);
  (void)domain.settings.SetUseDomainAuthentication(true);
  ASSERT_EQ(domain.LogIn("Dom.User", "Dom.User"), ConsoleLoginProgress::LoggedIn) << domain.session.GetErrorText();
  EXPECT_EQ(domain.session.GetAdministratorIndex(), 5);
  EXPECT_FALSE(domain.session.HasFullPrivileges());
  domain.session.Logout();

  // No primary: the secondary takes the console. The server's options then
  // name no secondary, and the console keeps that.
  test::CConsole second("Second", test::FreeTcpPort(), "127.0.0.1", m_crossbar.port);
  ASSERT_EQ(second.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn);
  EXPECT_FALSE(second.session.IsConnectedToPrimary());
  EXPECT_EQ(second.settings.GetSecondaryServerIpAddress(), "");

  // The server goes and comes back: the lost link is noticed and the console logs in again.
  ASSERT_EQ(first.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn);
  m_crossbar.process.Stop();
  ASSERT_TRUE(first.Pump([&] { return !first.session.CheckConnection(); }));
  EXPECT_EQ(first.session.GetState(), ConsoleSessionState::LoginRequested);
  EXPECT_EQ(first.session.GetRetriesLeft(), 2);
  EXPECT_TRUE(first.session.IsLoginDue());
  m_crossbar.Restart();
  ASSERT_EQ(first.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn)
      << first.session.GetErrorText() << "\n" << m_crossbar.process.LogTail();
  EXPECT_EQ(first.Name(10001), "Desk One");
}

TEST_F(ConsoleSessionAgainstCrossbar, RestartSystemAfterYesRestartsCrossbarAndTheLoginWindowLogsInAgain) {
  test::CConsole console("Restart", m_crossbar.port);
  ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  test::CFakeMainView mainView;
  CConsoleMainLogic main(mainView, console.session, console.store);
  main.Open(false);
  mainView.yes = true;
  main.OnButton(CConsoleMainLogic::kRestartSystem);
  EXPECT_EQ(mainView.questions.size(), 1u);
  // The restart ends the link; the main window's 100 ms timer ends it as a logout.
  ASSERT_TRUE(console.Pump([&] {
    main.OnTimer(CConsoleMainLogic::kConnectionTimer);
    return mainView.ended == 1;
  }));
  main.OnDestroy();
  EXPECT_NE(m_crossbar.process.LogTail().find("[admin]: System Restart requested."), std::string::npos);

  // The next login window, with automatic login, logs in by itself with the
  // accepted login once crossbar is back (its timers fired on their periods).
  (void)console.settings.SetAutomaticLogin(true);
  test::CFakeLoginView loginView;
  test::CFakeDomainLogin noDomain;
  CConsoleLoginLogic login(loginView, console.session, console.settings, noDomain, false);
  bool first = false;
  login.Open(first);
  EXPECT_EQ(loginView.name, "admin");
  ASSERT_TRUE(console.RunLoginWindow(login, [&] { return loginView.ended == 1; }))
      << loginView.message << "\n" << m_crossbar.process.LogTail();
  EXPECT_EQ(console.session.GetState(), ConsoleSessionState::LoggedIn);
}

// The operator at the update dialog: answers every question alike and counts them.
struct COperator final : IUpdateDialogView {
  explicit COperator(bool answer) : yes(answer) {}
  bool AskDownload() override { return ++asked, yes; }
  bool AskLaunch() override { return ++asked, yes; }
  void StartProgress(std::uint32_t) override {}
  void StepProgress() override {}
  void ShowCurrentFile(const std::string&) override {}
  void End(UpdateDialogResult result) override { ended = result; }
  const bool yes;
  int asked = 0;
  std::optional<UpdateDialogResult> ended;
};

// Runs the update dialog on the session's offer as its window's timer would.
UpdateDialogResult RunUpdateDialog(CConsoleSession& session, COperator& view) {
  CUpdateDialogLogic dialog(view);
  dialog.SetHandler(&session.UpdateDownload());
  dialog.Start();
  EXPECT_TRUE(test::WaitFor([&] {
    if (!dialog.HasEnded()) dialog.Tick();
    return dialog.HasEnded();
  }, kWaitMs));
  return dialog.Result();
}

TEST(ConsoleUpdateAgainstCrossbar, AnOfferDeclinedOnceIsNotAskedAgainAndAnAcceptedOneRunsTheInstaller) {
  test::CTempFolder folder;
  const std::string tmp = folder / "tmp";
  const std::string launched = folder / "launched";
  ASSERT_TRUE(CreateFolders(tmp) && CreateFolders(launched));
  ASSERT_EQ(setenv("TMPDIR", tmp.c_str(), 1), 0);
  std::string package(40000, '\0');
  std::mt19937 random(64);
  for (char& byte : package) byte = static_cast<char>(random());
  const std::string installer = "#!/bin/sh\nfolder=\"$(dirname \"$0\")\"\ncp \"$folder/data.bin\" \"" + launched +
                                "/data.bin.part\"\necho \"$folder\" >\"" + launched + "/folder.txt\"\nmv \"" + launched +
                                "/data.bin.part\" \"" + launched + "/data.bin\"\n";
  const std::string table = "[OVERSEER]\r\nENABLE = YES\r\nPROMPT = YES\r\nDESCRIPTION = \"Overseer 4.4\"\r\n"
                            "DIRECTORY = \"pkg\"\r\nVERSION = 0x40000000-0x4FFFFF00\r\nBUILD_VERSION = 0x44000100\r\n"
                            "FILE = \"data.bin\" 0\r\nFILE = \"setup.sh\" 2\r\n[EOF]\r\n";
  test::CCrossbar crossbar(folder, "crossbar", kSessionSystem,
                           {{"pkg/data.bin", package}, {"pkg/setup.sh", installer}, {"ApplicationUpdate.txt", table}});
  test::CConsole console("Update", crossbar.port);
  CUpdateDialogLogic::ForgetDeclinedForTests();

  // Declined: the login goes on.
  ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::UpdateOffered) << crossbar.process.LogTail();
  COperator no(false);
  EXPECT_EQ(RunUpdateDialog(console.session, no), UpdateDialogResult::Cancel);
  EXPECT_EQ(no.asked, 1);
  (void)console.session.UpdateDialogEnded(UpdateDialogResult::Cancel);
  ASSERT_TRUE(console.Pump([&] { return console.session.GetLoginProgress() == ConsoleLoginProgress::LoggedIn; }));
  console.session.Logout();

  // Offered again in the same run: not asked, not downloaded.
  ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::UpdateOffered);
  COperator yes(true);
  EXPECT_EQ(RunUpdateDialog(console.session, yes), UpdateDialogResult::Cancel);
  EXPECT_EQ(yes.asked, 0);
  (void)console.session.UpdateDialogEnded(UpdateDialogResult::Cancel);
  ASSERT_TRUE(console.Pump([&] { return console.session.GetLoginProgress() == ConsoleLoginProgress::LoggedIn; }));
  console.session.Logout();

  // A new run, accepted: downloaded byte for byte, the installer started, the program to end.
  CUpdateDialogLogic::ForgetDeclinedForTests();
  ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::UpdateOffered);
  COperator accept(true);
  EXPECT_EQ(RunUpdateDialog(console.session, accept), UpdateDialogResult::Ok);
  EXPECT_EQ(accept.asked, 1);
  EXPECT_EQ(console.session.UpdateDialogEnded(UpdateDialogResult::Ok), ConsoleLoginProgress::Quit);
  std::optional<std::string> copied;
  ASSERT_TRUE(test::WaitFor([&] { return (copied = ReadWholeFile(launched + "/data.bin")).has_value(); }, kWaitMs));
  EXPECT_TRUE(*copied == package);
  const std::optional<std::string> from = ReadWholeFile(launched + "/folder.txt");
  ASSERT_TRUE(from.has_value());
  EXPECT_NE(from->find(tmp + "/OVR_Update_0x"), std::string::npos) << *from;
  CUpdateDialogLogic::ForgetDeclinedForTests();
}

}  // namespace
}  // namespace orun
