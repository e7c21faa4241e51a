#pragma once
// A headless console against a test Crossbar (its own profile, store and
// session, moved on as the program's wake-ups would), and the
// configuration-file section of one client.
#include <cstdint>
#include <string>

#include "overseer/CConsoleLoginLogic.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleIdentity.h"
#include "platform/Clock.h"
#include "tests/support/WaitFor.h"

namespace orun::test {

inline constexpr int kWaitMs = 30000;

inline std::string Client(int id, int index, const char* name, const char* login, const char* password,
                          const std::string& extra = {}, const char* type = "DSK_DESKTOP_PANEL") {
  return "[" + std::string(login) + "]\nLABEL_ID = " + std::to_string(id) +
         "\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = " + std::to_string(index) +
         "\nLABEL_TYPE = " + type + "\nSELECTOR_NAME = \"" + name + "\"\nLOGIN_NAME = \"" + login +
         "\"\nLOGIN_PASSWORD = \"" + password + "\"\n" + extra;
}

// One headless console: its own profile, store and session, moved on as the
// program's wake-ups would.
struct CConsole {
  CConsole(const std::string& profile, std::uint16_t port, const std::string& secondary = {},
           std::uint16_t secondaryPort = 0)
      : settings(profile) {
    (void)settings.SetServerIPAddress("127.0.0.1");
    (void)settings.SetDataIpPort(port);
    (void)settings.SetClientIPAddress("127.0.0.1");
    (void)settings.SetSecondaryServerIpAddress(secondary);
    (void)settings.SetSecondaryServerIpPort(secondaryPort);
  }
  template <class Done>
  bool Pump(Done done, int waitMs = kWaitMs) {
    return test::WaitFor([&] {
      (void)session.WaitForWake(50);
      session.ProcessMessages();
      return done();
    }, waitMs);
  }
  // Logs in, trying again while Crossbar is still starting; the final progress.
  ConsoleLoginProgress LogIn(const std::string& name, const std::string& password) {
    ConsoleLoginProgress progress = ConsoleLoginProgress::None;
    (void)test::WaitFor([&] {
      progress = session.Login(name, password);
      (void)Pump([&] {
        progress = session.GetLoginProgress();
        return progress != ConsoleLoginProgress::WaitingForUpdateCheck &&
               progress != ConsoleLoginProgress::WaitingForLoginResult;
      });
      return progress == ConsoleLoginProgress::LoggedIn || session.GetErrorText() != "Unable to connect to Crossbar!";
    }, kWaitMs);
    return progress;
  }
  std::string Name(int label) const { return store.GetLabelText(label, 0, false); }
  // A login window's timers fired on their periods until `ended` says it has
  // closed logged in; false when it has not within waitMs.
  template <class Ended>
  bool RunLoginWindow(CConsoleLoginLogic& login, Ended ended, int waitMs = kWaitMs) {
    std::uint64_t automaticDue = MonotonicMs() + CConsoleLoginLogic::kAutomaticTimerMs;
    return Pump([&] {
      login.OnTimer(CConsoleLoginLogic::kLoginTimer);
      if (MonotonicMs() >= automaticDue) {
        automaticDue += CConsoleLoginLogic::kAutomaticTimerMs;
        login.OnTimer(CConsoleLoginLogic::kAutomaticTimer);
      }
      return ended();
    }, waitMs);
  }

  CConsoleSettings settings;
  CConsoleStore store;
  CConsoleSession session{store, settings, ConsoleProgramIdentity({"overseer"})};
};

}  // namespace orun::test
