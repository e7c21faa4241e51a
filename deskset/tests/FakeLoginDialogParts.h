/*
 * Lets the login dialog's logic run with neither server nor window. A test sets the answers first
 * (nextProgress, answerYes, ok), drives the logic and then reads the recorded calls and fields.
 * The session fake carries the state that matters most: a reconnect request, its suspension and
 * the outcome of a login. The domain login differs from the others in that its answer comes later,
 * when the test calls Finish.
 */
#pragma once
// Fakes of what the login dialog's logic talks to: the session, the
// window, the configuration dialog and the domain login, each recording
// what it was asked.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/CProfileSettings.h"
#include "deskset/IConfigurationDialogRunner.h"
#include "client/IDomainLogin.h"
#include "deskset/ILoginDialogSession.h"
#include "deskset/ILoginDialogView.h"

namespace orun::test {

struct CFakeLoginSession final : ILoginDialogSession {
  void Reset() override { calls.push_back("reset"); }
  void RequestReconnect() override {
    calls.push_back("request");
    // A request made while suspended is dropped, not put off: suspend, request, resume leaves
    // nothing due. One made before the suspension survives it: request, suspend, resume is due
    // again.
    due = !suspended;
  }
  bool IsReconnectDue() override { return due && !suspended; }
  void SetReconnectSuspended(bool on) override {
    suspended = on;
    calls.push_back(on ? "suspend" : "resume");
  }
  int State() override { return state; }
  void StartLogin(const std::string& name, const std::string& password) override {
    // Starting a login uses up the pending reconnect, so the same request cannot start a second
    // one.
    due = false;
    logins.push_back(name + "/" + password);
    progress = nextProgress;
    // The attempt reaches nextProgress at once. Only a failure moves the session state as well;
    // for other outcomes the test sets state itself.
    if (progress == LoginAttemptProgress::Failed) state = kSessionFailed;
  }
  LoginAttemptProgress Progress() override { return progress; }
  std::string ErrorText() override { return errorText; }
  void SetFailed(const std::string& text) override {
    state = kSessionFailed;
    errorText = text;
  }

  std::vector<std::string> calls;
  std::vector<std::string> logins;
  bool due = false;
  bool suspended = false;
  int state = kSessionIdle;
  LoginAttemptProgress progress = LoginAttemptProgress::None;
  LoginAttemptProgress nextProgress = LoginAttemptProgress::Failed;
  std::string errorText = "Unable to connect to Crossbar!";
};

struct CFakeLoginView final : ILoginDialogView {
  void SetMessage(std::string_view text) override { message = text; }
  // The edits read back from these same two fields, so a test types by assigning name and password
  // directly.
  void SetEdits(std::string_view n, std::string_view p) override { name = n, password = p; }
  std::string NameText() override { return name; }
  std::string PasswordText() override { return password; }
  void EnableEdits(bool on) override { editsEnabled = on; }
  void EnableLoginButton(bool on) override { loginEnabled = on; }
  void FocusNameEdit() override { ++nameFocused; }
  void SetAutomaticLoginCheck(bool on) override { automaticChecked = on; }
  void SetTopmost(bool on) override { topmost = on; }
  void EndDialog(LoginDialogResult r) override { result = r; }
  void PostShutDownRequest() override { ++shutDownPosts; }
  bool AskShutDown() override {
    ++questions;
    return answerYes;
  }

  std::string message, name, password;
  bool editsEnabled = true, loginEnabled = true, automaticChecked = false, topmost = false, answerYes = false;
  int nameFocused = 0, shutDownPosts = 0, questions = 0;
  std::optional<LoginDialogResult> result;
};

struct CFakeConfigurationDialog final : IConfigurationDialogRunner {
  bool RunConfigurationDialog() override {
    ++runs;
    // Runs before the result is returned, which lets a test change settings or look at the
    // dialog's state while the configuration dialog counts as open.
    if (onRun) onRun();
    return ok;
  }
  int runs = 0;
  bool ok = true;
  std::function<void()> onRun;
};

// Keeps the finishing call until the test answers, as the worker would.
struct CFakeDomainLogin final : IDomainLogin {
  void Start(std::function<void(const DomainLoginResult&)> d) override {
    ++starts;
    done = std::move(d);
  }
  void Finish(const DomainLoginResult& result) {
    // The callback is taken out and the member cleared before the call, so a callback that calls
    // Start again keeps its new one. Start must have come first: calling an empty std::function
    // throws.
    auto d = std::move(done);
    done = nullptr;
    d(result);
  }
  int starts = 0;
  std::function<void(const DomainLoginResult&)> done;
};

}  // namespace orun::test
