#pragma once
// What the selector commands need of the main panel window: the session's
// queue, this client's index and the selector keys. The main window
// implements it over CPanelSession and its key view.
//
// Threads: the user-interface thread.
#include <cstdint>

#include "common/net/MessageCatalogue.h"

namespace orun {

class ISelectorCommandHost {
 public:
  virtual ~ISelectorCommandHost() = default;
  // CPanelSession::GetClientIndex: this client's index, -1 before login.
  virtual int OwnClientIndex() const = 0;
  // CPanelSession::QueueRequest.
  virtual bool QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) = 0;
  // The key view's LatchOn of the selector's key (selector + 25).
  virtual void LatchOnSelector(int selector, std::uint32_t bits) = 0;
};

}  // namespace orun
