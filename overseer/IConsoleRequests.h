#pragma once
// What the console's settings windows need of the session: whether it is
// still logged in, sending, and requests whose reply reaches the window
// that asked (CConsoleRequests adapts CConsoleSession; tests give a fake).
//
// Threads: the user-interface thread only.
#include <cstdint>

#include "common/net/MessageCatalogue.h"
#include "overseer/CReplyRouter.h"

namespace orun {

class IConsoleRequests {
 public:
  virtual ~IConsoleRequests() = default;
  virtual bool IsLoggedIn() const = 0;
  // The payload is copied; false when it cannot be queued.
  [[nodiscard]] virtual bool Send(MessageId id, std::uint16_t parameter, const void* payload,
                                  std::uint32_t length) = 0;
  [[nodiscard]] virtual bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter,
                                     MessageId replyId, CReplyRouter::Completion done) = 0;
  virtual void CancelRequests(CReplyRouter::Owner owner) = 0;
};

}  // namespace orun
