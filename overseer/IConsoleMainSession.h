#pragma once
// What the main window needs of the console session (CConsoleSession is the
// real one; the window's tests give a fake).
//
// Threads: the user-interface thread only.
#include <cstdint>

#include "common/net/MessageCatalogue.h"

namespace orun {

struct ConsoleStatus;
enum class TrunkingKind;

class IConsoleMainSession {
 public:
  virtual ~IConsoleMainSession() = default;
  // False once the link is gone (the session then asks for a new login).
  virtual bool CheckConnection() = 0;
  virtual bool TakeNewStatus() = 0;
  virtual const ConsoleStatus& GetStatus() const = 0;
  virtual bool HasFullPrivileges() const = 0;
  virtual TrunkingKind GetTrunkingKind() const = 0;
  [[nodiscard]] virtual bool Send(MessageId id, std::uint16_t parameter, const void* payload,
                                  std::uint32_t length) = 0;
  virtual void Logout() = 0;
};

}  // namespace orun
