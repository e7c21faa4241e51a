// The console's login window model on a fake session and view, its timers
// fired by hand: a fresh machine opens the connection window first, the
// first window logs in at once, the 5-second automatic retry in states 1
// and 5 until "Configure...", locked edits, domain login, the empty name, the outcome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "overseer/CConsoleLoginLogic.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/tests/ConsoleWindowFakes.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

struct CFakeLoginSession final : IConsoleLoginSession {
  ConsoleSessionState GetState() const override { return state; }
  void RequestLogin() override { state = ConsoleSessionState::LoginRequested; }
  bool IsLoginDue() const override { return state == ConsoleSessionState::LoginRequested && due; }
  ConsoleLoginProgress Login(const std::string& name, const std::string& password) override {
    logins.push_back(name + "/" + password);
    state = ConsoleSessionState::Connecting;
    return progress = ConsoleLoginProgress::WaitingForUpdateCheck;
  }
  ConsoleLoginProgress GetLoginProgress() const override { return progress; }
  const std::string& GetErrorText() const override { return error; }
  void SetFailed(const std::string& text) override {
    error = text;
    state = ConsoleSessionState::Failed;
  }
  IUpdateDownload& UpdateDownload() override {
    ADD_FAILURE() << "no update is offered here";
    std::abort();
  }
  ConsoleLoginProgress UpdateDialogEnded(UpdateDialogResult) override { return progress; }

  ConsoleSessionState state = ConsoleSessionState::Initial;
  ConsoleLoginProgress progress = ConsoleLoginProgress::None;
  bool due = true;
  std::string error;
  std::vector<std::string> logins;
};

class ConsoleLoginLogic : public ::testing::Test {
 protected:
  ConsoleLoginLogic() { view.settings = &settings; }
  test::CTempFolder folder;
  CConsoleSettings settings{"Login"};
  CFakeLoginSession session;
  test::CFakeLoginView view;
  test::CFakeDomainLogin domain;
};

TEST_F(ConsoleLoginLogic, AFreshMachineOpensTheConnectionWindowFirstAndShowsAdmin) {
  view.typedServer = "10.0.0.1";
  CConsoleLoginLogic logic(view, session, settings, domain, false);
  bool first = true;
  logic.Open(first);
  EXPECT_EQ(view.configurations, 1);
  EXPECT_EQ(view.name, "admin");
  EXPECT_EQ(view.password, "");
  EXPECT_FALSE(first);
  EXPECT_TRUE(view.editsEnabled);
  EXPECT_TRUE(session.logins.empty());
}

TEST_F(ConsoleLoginLogic, TheFirstWindowLogsInAtOnceAndFailuresRetryEveryFiveSecondsUntilConfigure) {
  (void)settings.SetServerIPAddress("10.0.0.1");
  (void)settings.SetAutomaticLogin(true);
  (void)settings.SetPassword("pw");
  CConsoleLoginLogic logic(view, session, settings, domain, false);
  bool first = true;
  logic.Open(first);
  ASSERT_EQ(session.logins, (std::vector<std::string>{"admin/pw"}));
  EXPECT_EQ(view.message, kConsoleAttemptingText);
  EXPECT_FALSE(view.loginEnabled);

  session.progress = ConsoleLoginProgress::Failed;
  session.state = ConsoleSessionState::Failed;
  session.error = "Unable to connect to Crossbar!";
  logic.OnTimer(CConsoleLoginLogic::kLoginTimer);
  EXPECT_EQ(view.message, "Unable to connect to Crossbar!");
  EXPECT_TRUE(view.loginEnabled);
  // The 5-second timer asks again; the 100 ms timer logs in once the session says it is due.
  logic.OnTimer(CConsoleLoginLogic::kAutomaticTimer);
  EXPECT_EQ(session.state, ConsoleSessionState::LoginRequested);
  session.due = false;
  logic.OnTimer(CConsoleLoginLogic::kLoginTimer);
  EXPECT_EQ(session.logins.size(), 1u);
  session.due = true;
  logic.OnTimer(CConsoleLoginLogic::kLoginTimer);
  EXPECT_EQ(session.logins.size(), 2u);

  // "Configure..." stops the automatic retry for this window.
  session.progress = ConsoleLoginProgress::Failed;
  session.state = ConsoleSessionState::Idle;
  logic.OnTimer(CConsoleLoginLogic::kLoginTimer);
  logic.OnConfigureButton();
  logic.OnTimer(CConsoleLoginLogic::kAutomaticTimer);
  EXPECT_EQ(session.state, ConsoleSessionState::Idle);

  // A later window of the same run does not log in by itself at once.
  CConsoleLoginLogic second(view, session, settings, domain, false);
  second.Open(first);
  EXPECT_EQ(session.logins.size(), 2u);

  // "LOGIN", then success ends the window.
  second.OnLoginButton();
  second.OnTimer(CConsoleLoginLogic::kLoginTimer);
  EXPECT_EQ(session.logins.size(), 3u);
  session.progress = ConsoleLoginProgress::LoggedIn;
  second.OnTimer(CConsoleLoginLogic::kLoginTimer);
  EXPECT_EQ(view.ended, 1);
}

TEST_F(ConsoleLoginLogic, LockedEditsDomainLoginAndTheEmptyName) {
  (void)settings.SetServerIPAddress("10.0.0.1");
  bool first = false;
  CConsoleLoginLogic given(view, session, settings, domain, true);
  given.Open(first);
  EXPECT_FALSE(view.editsEnabled);

  // Domain login: the directory's account goes as name and password field; a refusal fails the session.
  (void)settings.SetUseDomainAuthentication(true);
  CConsoleLoginLogic withDomain(view, session, settings, domain, false);
  withDomain.Open(first);
  EXPECT_FALSE(view.editsEnabled);
  withDomain.OnLoginButton();
  withDomain.OnTimer(CConsoleLoginLogic::kLoginTimer);
  EXPECT_EQ(session.state, ConsoleSessionState::Failed);
  EXPECT_EQ(view.message, kConsoleDomainFailedText);
  EXPECT_TRUE(session.logins.empty());
  domain.result = {true, "dom.user"};
  withDomain.OnLoginButton();
  withDomain.OnTimer(CConsoleLoginLogic::kLoginTimer);
  EXPECT_EQ(session.logins, (std::vector<std::string>{"dom.user/dom.user"}));
  EXPECT_EQ(domain.starts, 2);

  (void)settings.SetUseDomainAuthentication(false);
  session.progress = ConsoleLoginProgress::Failed;
  CConsoleLoginLogic empty(view, session, settings, domain, false);
  empty.Open(first);
  EXPECT_TRUE(view.editsEnabled);
  view.name.clear();
  empty.OnLoginButton();
  empty.OnTimer(CConsoleLoginLogic::kLoginTimer);
  EXPECT_EQ(view.message, kConsoleLoginNameRequiredText);
  EXPECT_EQ(view.focused, 1);
  EXPECT_EQ(session.logins.size(), 1u);
}

}  // namespace
}  // namespace orun
