#pragma once
// What the console's configuration dialogs need of the session: whether it
// is still logged in (a dialog closes as Cancel once it is not), the
// trunking kind, and the sending of changes and requests. CConsoleSession is
// the real one (through CConsoleDialogSession); the dialogs' tests give a
// recording fake.
//
// Threads: the user-interface thread only.
#include <cstdint>

#include "common/net/MessageCatalogue.h"
#include "overseer/CReplyRouter.h"

namespace orun {

enum class TrunkingKind;

class IConsoleDialogSession {
 public:
  virtual ~IConsoleDialogSession() = default;
  virtual bool IsLoggedIn() const = 0;
  virtual TrunkingKind GetTrunkingKind() const = 0;
  // Only a console of the master's privileges may delete labels.
  virtual bool HasFullPrivileges() const = 0;
  // As CConsoleSession's: the payload is copied when queued.
  [[nodiscard]] virtual bool Send(MessageId id, std::uint16_t parameter, const void* payload,
                                  std::uint32_t length) = 0;
  [[nodiscard]] virtual bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter,
                                     const void* payload, std::uint32_t length, MessageId replyId, int key,
                                     CReplyRouter::Completion done) = 0;
  [[nodiscard]] virtual bool SendPartyLineUpdate(CReplyRouter::Owner owner, std::uint16_t partyLineId,
                                                 const void* payload, std::uint32_t length) = 0;
  virtual void CancelRequests(CReplyRouter::Owner owner) = 0;
};

}  // namespace orun
