// The settings windows' logic over the real console session against a real
// Crossbar, with orun-admin logged in beside it: a failover delay changed in
// the system settings reaches orun-admin as 2005; a PNG chosen in the user
// interface settings lands byte for byte in Crossbar's graphics folder, is
// listed at the next opening, and orun-admin receives the 2018 naming it; a
// file too large to send keeps that logo across a restart; a new data port
// leaves the console logged in again on it without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/link/CLink.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleLoginLogic.h"
#include "overseer/CConsoleMainLogic.h"
#include "overseer/CConsoleRequests.h"
#include "overseer/CSystemSettingsDlgLogic.h"
#include "overseer/CUserInterfaceSettingsDlgLogic.h"
#include "overseer/tests/ConsoleWindowFakes.h"
#include "overseer/tests/SettingsDlgFakes.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "platform/File.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::CConsole;

// orun-admin logged in as the master, printing what arrives until the given message.
struct CAdminWatcher {
  CAdminWatcher(const test::CTempFolder& folder, std::uint16_t port, int waitFor) : log(folder / "admin.log") {
    const char* program = std::getenv("ORUN_ADMIN");
    if (program == nullptr) throw std::runtime_error("ORUN_ADMIN names no orun-admin program");
    process.Start({program, "--port", std::to_string(port), "--name", "admin", "--password", "masterpw",
                   "--wait-for", std::to_string(waitFor), "--timeout-ms", "30000"},
                  {}, log);
  }
  std::string Output() const { return ReadWholeFile(log).value_or(""); }
  bool Shows(const std::string& text) {
    return test::WaitFor([&] { return Output().find(text) != std::string::npos; }, test::kWaitMs);
  }
  const std::string log;
  test::CDaemonProcess process;
};

class SettingsDlgAgainstCrossbar : public ::testing::Test {
 protected:
  SettingsDlgAgainstCrossbar() {
    EXPECT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << crossbar.process.LogTail();
  }
  ~SettingsDlgAgainstCrossbar() override { CLink::ShutdownLinks(); }

  test::CTempFolder folder;
  test::CCrossbar crossbar{folder, "crossbar", ""};
  CConsole console{"S", crossbar.port};
  CConsoleRequests requests{console.session};
  test::CFakeSettingsView view;
};

TEST_F(SettingsDlgAgainstCrossbar, FailoverDelayReachesAnotherConsole) {
  CAdminWatcher admin(folder, crossbar.port, 2005);
  ASSERT_TRUE(admin.Shows("configuration:")) << admin.Output();
  CSystemSettingsDlgLogic logic(console.store, requests, console.settings, console.session.GetTrunkingKind(), false);
  logic.Open();
  logic.Form().texts[CSystemSettingsDlgLogic::kFailoverDelay] = "42";
  ASSERT_TRUE(logic.OnOk(view));
  EXPECT_TRUE(view.questions.empty());
  EXPECT_TRUE(admin.Shows("received 2005 CONFIGURATION_DATA_SYSTEM_OPTIONS param 0 bytes 400 data port " +
                          std::to_string(crossbar.port) + " failover delay 42"))
      << admin.Output();
}

// The console that moves Crossbar to another data port follows it: its
// link ends, and the next login window logs in on the new port by itself,
// automatic login off and no button pressed (its timers fired on their periods).
TEST_F(SettingsDlgAgainstCrossbar, ANewDataPortLogsTheConsoleInAgainThere) {
  const std::uint16_t newPort = test::FreeTcpPort();
  CSystemSettingsDlgLogic logic(console.store, requests, console.settings, console.session.GetTrunkingKind(), false);
  logic.Open();
  logic.Form().texts[CSystemSettingsDlgLogic::kDataPort] = std::to_string(newPort);
  view.yes = true;
  ASSERT_TRUE(logic.OnOk(view));
  EXPECT_EQ(view.questions.size(), 1u);  // the restart question
  test::CFakeMainView mainView;
  CConsoleMainLogic main(mainView, console.session, console.store);
  main.Open(false);
  ASSERT_TRUE(console.Pump([&] {
    main.OnTimer(CConsoleMainLogic::kConnectionTimer);
    return mainView.ended == 1;
  })) << crossbar.process.LogTail();
  main.OnDestroy();

  ASSERT_FALSE(console.settings.GetAutomaticLogin());
  test::CFakeLoginView loginView;
  test::CFakeDomainLogin noDomain;
  CConsoleLoginLogic login(loginView, console.session, console.settings, noDomain, false);
  bool first = false;
  login.Open(first);
  ASSERT_TRUE(console.RunLoginWindow(login, [&] { return loginView.ended == 1; }, 60000))
      << loginView.message << "\n" << crossbar.process.LogTail();
  EXPECT_EQ(console.session.GetState(), ConsoleSessionState::LoggedIn);
  EXPECT_EQ(console.settings.GetDataIpPort(), newPort);
}

TEST_F(SettingsDlgAgainstCrossbar, UploadedGraphicLandsIsListedAndNamed) {
  CAdminWatcher admin(folder, crossbar.port, 2018);
  ASSERT_TRUE(admin.Shows("configuration:")) << admin.Output();
  std::string png("\x89PNG\r\n\x1a\n", 8);
  for (int i = 0; i < 3000; ++i) png += static_cast<char>(i * 7);
  const std::string path = folder / "Panel.PNG";
  ASSERT_TRUE(WriteFileAtomic(path, png));
  using L = CUserInterfaceSettingsDlgLogic;
  {
    L logic(console.store, requests);
    bool listed = false;
    logic.SetGraphicsChanged([&] { listed = true; });
    logic.Open();
    ASSERT_TRUE(console.Pump([&] { return listed; }));
    ASSERT_TRUE(logic.OnFileChosen(L::kLogoGraphic, path, view));
    ASSERT_TRUE(logic.OnOk(view));
    EXPECT_TRUE(view.messages.empty());
  }
  ASSERT_TRUE(admin.Shows("received 2018 CONFIGURATION_DATA_USER_INTERFACE_SETTINGS param 0 bytes 200 files \"\" \"\" "
                          "\"Panel.PNG\""))
      << admin.Output();
  EXPECT_EQ(ReadWholeFile(folder / "crossbar/Graphics Files/Panel.PNG").value_or(""), png);
  L again(console.store, requests);
  bool listed = false;
  again.SetGraphicsChanged([&] { listed = true; });
  again.Open();
  ASSERT_TRUE(console.Pump([&] { return listed; }));
  const auto& items = again.Graphic(L::kLogoGraphic).items;
  EXPECT_NE(std::find(items.begin(), items.end(), "Panel.PNG"), items.end());
  EXPECT_EQ(again.Graphic(L::kLogoGraphic).text, "Panel.PNG");

  // A file too large to send is refused with a word, and the logo stays the
  // one Crossbar has, after a restart too.
  const std::string huge = folder / "Huge.PNG";
  ASSERT_TRUE(WriteFileAtomic(huge, png + std::string(L::kMaxUploadBytes, 'x')));
  ASSERT_TRUE(again.OnFileChosen(L::kLogoGraphic, huge, view));
  ASSERT_TRUE(again.OnOk(view));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_NE(view.messages[0].find("\"Huge.PNG\" is larger than 80,000 bytes and is not sent!"), std::string::npos);
  ASSERT_TRUE(console.Pump([&] { return !console.session.HasUnsentMessages(); }));
  console.session.Logout();
  crossbar.process.Stop();
  EXPECT_FALSE(FileExists(folder / "crossbar/Graphics Files/Huge.PNG"));
  crossbar.Restart();
  CConsole after("After", crossbar.port);
  ASSERT_EQ(after.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << crossbar.process.LogTail();
  EXPECT_EQ(WideFieldToUtf8(after.store.UserInterfaceSettings().files[L::kLogoGraphic].fileName), "Panel.PNG");
}

}  // namespace
}  // namespace orun
