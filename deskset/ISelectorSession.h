#pragma once
// What the selector keys need of the panel session: its request queue, its
// label and connection sets, the client's own index and name and the
// server's version. Deskset's main window adapts CPanelSession
// (CPanelSessionSelectors); tests record.
//
// Threads: the user-interface thread only (the bit sets carry their own lock).
#include <cstdint>
#include <string>

#include "common/net/MessageCatalogue.h"

namespace orun {

class CPanelBitSets;

class ISelectorSession {
 public:
  virtual ~ISelectorSession() = default;
  // Queues a request; false when the session does not take it (not logged
  // in, queue full).
  virtual bool QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) = 0;
  virtual CPanelBitSets& BitSets() = 0;
  virtual int GetClientIndex() const = 0;
  // The packed version Crossbar announced.
  virtual std::uint32_t GetServerVersion() const = 0;
  // The text the login gave the client's own label.
  virtual std::string GetOwnLabelText() const = 0;
};

}  // namespace orun
