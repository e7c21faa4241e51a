#pragma once
// What the client configuration windows need of the console session: the
// facts that shape them, sending records and asking for a client's records.
// CConsoleConfigurationLink puts the real session behind it; the windows'
// tests give a recording fake.
//
// Threads: the user-interface thread only.
#include <cstdint>

#include "common/net/MessageCatalogue.h"
#include "overseer/CReplyRouter.h"

namespace orun {

enum class TrunkingKind;

class IClientConfigurationLink {
 public:
  virtual ~IClientConfigurationLink() = default;
  // False once the session has left the logged-in state or its link ended.
  virtual bool IsLoggedIn() const = 0;
  virtual bool HasFullPrivileges() const = 0;
  virtual TrunkingKind GetTrunkingKind() const = 0;
  virtual bool HasTelephoneInterface() const = 0;
  // Queues a message, payload copied; bulk sends all arrive, in order.
  [[nodiscard]] virtual bool Send(MessageId id, std::uint16_t parameter, const void* payload,
                                  std::uint32_t length) = 0;
  // A request without payload whose reply (replyId with key) completes `done`
  // only, with nullptr when none comes in time.
  [[nodiscard]] virtual bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter,
                                     MessageId replyId, int key, CReplyRouter::Completion done) = 0;
  virtual void CancelRequests(CReplyRouter::Owner owner) = 0;
};

}  // namespace orun
