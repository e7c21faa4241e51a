/*
 * Stands in for the console's login window, main window and directory login in tests. The window
 * fakes record what they are told in public fields, and questions return answers the test has put
 * in those fields beforehand. Nothing waits for a user, so a test sets the answers, drives the
 * logic and then reads the fields. An ended field of -1 means the dialog is still open; 1 and 0
 * tell which way it closed.
 */
#pragma once
// The console's windows as their logic sees them, recorded: what the login
// and main windows were told, with answers the test sets.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/IDomainLogin.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/ConsoleStatusPanel.h"
#include "overseer/IConsoleLoginView.h"
#include "overseer/IConsoleMainView.h"

namespace orun::test {

struct CFakeLoginView final : IConsoleLoginView {
  void SetMessage(std::string_view text) override { message = text; }
  void SetEdits(std::string_view n, std::string_view p) override { name = n, password = p; }
  std::string NameText() override { return name; }
  std::string PasswordText() override { return password; }
  void EnableEdits(bool enabled) override { editsEnabled = enabled; }
  void EnableLoginButton(bool enabled) override { loginEnabled = enabled; }
  void FocusNameEdit() override { ++focused; }
  void SetAutomaticLoginCheck(bool checked) override { automatic = checked; }
  void SetTopmost(bool on) override { topmost = on; }
  void EndDialog(bool loggedIn) override { ended = loggedIn ? 1 : 0; }
  bool RunConfigurationDialog() override {
    ++configurations;
    // Acts as a user typing a server address, but only when the test has set both settings and
    // typedServer; otherwise the run is just counted.
    if (settings && !typedServer.empty()) (void)settings->SetServerIPAddress(typedServer);
    return true;
  }
  UpdateDialogResult RunUpdateDialog(IUpdateDownload&) override { return UpdateDialogResult::Cancel; }

  CConsoleSettings* settings = nullptr;
  std::string typedServer;
  std::string message, name, password;
  bool editsEnabled = true, loginEnabled = true, automatic = false, topmost = false;
  int focused = 0, configurations = 0, ended = -1;
};

struct CFakeMainView final : IConsoleMainView {
  void EnableButton(int id, bool on) override { enabled[id] = on; }
  void ShowButton(int id, bool on) override { shown[id] = on; }
  void SetButtonText(int id, std::string_view text) override { texts[id] = text; }
  void ShowStatus(const ConsoleStatusPanel& p) override { panel = p; }
  bool Confirm(std::string_view text, std::string_view caption) override {
    questions.push_back(std::string(caption) + ": " + std::string(text));
    return yes;
  }
  // OpenWindow does not add to this set, so a window counts as open only when the test puts its id
  // in windows.
  bool HasWindow(int id) const override { return windows.count(id) > 0; }
  void OpenWindow(int id) override { opened.push_back(id); }
  void EndDialog(bool logout) override { ended = logout ? 1 : 0; }

  std::map<int, bool> enabled, shown;
  std::map<int, std::string> texts;
  ConsoleStatusPanel panel;
  std::vector<std::string> questions;
  // The default answer is No, so a test must set this before a confirmed action goes ahead.
  bool yes = false;
  std::set<int> windows;
  std::vector<int> opened;
  int ended = -1;
};

// The directory's answer, given at once.
struct CFakeDomainLogin final : IDomainLogin {
  void Start(std::function<void(const DomainLoginResult&)> done) override {
    ++starts;
    // The callback runs before Start returns, so the caller's state must be ready and result
    // filled in by then.
    done(result);
  }
  DomainLoginResult result;
  int starts = 0;
};

}  // namespace orun::test
