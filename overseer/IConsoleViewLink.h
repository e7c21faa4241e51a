#pragma once
// What a live view needs of the console session: whether it is logged in,
// a request whose reply comes back to that view only, a plain message, and
// the end of the view's requests when it closes. CConsoleViewLink is the
// real one over CConsoleSession; the views' tests give a fake.
//
// Threads: the user-interface thread only.
#include <cstdint>

#include "common/net/MessageCatalogue.h"
#include "overseer/CReplyRouter.h"

namespace orun {

class IConsoleViewLink {
 public:
  virtual ~IConsoleViewLink() = default;
  virtual bool IsLoggedIn() const = 0;
  // The failover state of the server's last status (4 and 5: the secondary is active).
  virtual std::uint8_t FailoverState() const = 0;
  // The request goes out and `done` gets its reply (with `key` for kinds
  // that carry one, CReplyRouter::kNoKey otherwise), or nullptr when none
  // came in time; false (nothing sent, `done` dropped) when it cannot go.
  [[nodiscard]] virtual bool Ask(CReplyRouter::Owner owner, MessageId request, std::uint16_t parameter,
                                 const void* payload, std::uint32_t length, MessageId reply, int key,
                                 CReplyRouter::Completion done) = 0;
  [[nodiscard]] virtual bool Send(MessageId id, std::uint16_t parameter, const void* payload,
                                  std::uint32_t length) = 0;
  virtual void Cancel(CReplyRouter::Owner owner) = 0;
};

}  // namespace orun
