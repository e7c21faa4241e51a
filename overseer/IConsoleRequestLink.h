#pragma once
// What a console window that asks the server for records needs of the
// session (CConsoleSession is the real one): whether it is still logged in,
// plain sends and requests whose reply reaches only the asking window.
//
// Threads: the user-interface thread only.
#include <cstdint>

#include "common/net/MessageCatalogue.h"
#include "overseer/CReplyRouter.h"

namespace orun {

class IConsoleRequestLink {
 public:
  virtual ~IConsoleRequestLink() = default;
  // Logged in with the link still up.
  virtual bool IsLoggedIn() const = 0;
  [[nodiscard]] virtual bool Send(MessageId id, std::uint16_t parameter, const void* payload,
                                  std::uint32_t length) = 0;
  [[nodiscard]] virtual bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter,
                                     const void* payload, std::uint32_t length, MessageId replyId, int key,
                                     CReplyRouter::Completion done) = 0;
  virtual void CancelRequests(CReplyRouter::Owner owner) = 0;
};

}  // namespace orun
