#pragma once
// What the login window needs of the console session (CConsoleSession is
// the real one; the window's tests give a fake).
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <string>

#include "client/IUpdateDialogView.h"

namespace orun {

class IUpdateDownload;
enum class ConsoleSessionState : std::uint32_t;
enum class ConsoleLoginProgress;

class IConsoleLoginSession {
 public:
  virtual ~IConsoleLoginSession() = default;
  virtual ConsoleSessionState GetState() const = 0;
  virtual void RequestLogin() = 0;
  virtual bool IsLoginDue() const = 0;
  virtual ConsoleLoginProgress Login(const std::string& name, const std::string& password) = 0;
  virtual ConsoleLoginProgress GetLoginProgress() const = 0;
  virtual const std::string& GetErrorText() const = 0;
  // A login that failed before it reached the session (domain validation): state 5 with the reason.
  virtual void SetFailed(const std::string& errorText) = 0;
  virtual IUpdateDownload& UpdateDownload() = 0;
  virtual ConsoleLoginProgress UpdateDialogEnded(UpdateDialogResult result) = 0;
};

}  // namespace orun
