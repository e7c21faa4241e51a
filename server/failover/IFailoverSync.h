#pragma once
// The configuration copy between the two servers of a pair, as the failover
// link's handlers use it: pushing changes while this side is ACTIVE, the
// whole configuration on request, and storing (or answering) what the
// partner sends. Until it is installed the link only exchanges status: the
// default pushes nothing and traces what it receives.
//
//   OnLinkUp        the link's queue is current (handler connected)
//   OnIdle          every idle pass: what waits moves on, changes pushed while ACTIVE
//   OnPartnerStatus every status of the partner
//   SendFullConfiguration / OnPartnerMessage   while the link is up
//   OnLinkDown      before the handler lets the queue go
//
// Threads: installed before any failover thread starts; called from the
// failover link's connection thread. One link is up at a time; a link's
// calls come from its own connection thread.
#include <cstdint>
#include <string>

#include "common/net/CMessageFifo.h"
#include "server/failover/FailoverMessages.h"

namespace orun {

class CFailoverState;

class IFailoverSync {
 public:
  virtual ~IFailoverSync() = default;
  // queue and state outlive the link (until OnLinkDown).
  virtual void OnLinkUp(CMessageFifo& queue, CFailoverState& state) = 0;
  virtual void OnLinkDown() = 0;
  // active: the local state is ACTIVE and the partner accepted, so the
  // changes marked in the failover observer slot go out.
  virtual void OnIdle(bool active) = 0;
  // Everything, in the order the partner stores it.
  virtual void SendFullConfiguration() = 0;
  // Every status the partner sent, checked (before its state is stored):
  // what it says of its configuration, and whether a whole transfer follows.
  virtual void OnPartnerStatus(const FailoverStatusPayload& status) { (void)status; }
  // A configuration record, listen update or file message the partner sent
  // (its payload already checked against its message list).
  virtual void OnPartnerMessage(const std::string& peerText, std::uint16_t id, std::uint16_t parameter,
                                const std::uint8_t* payload, int length) = 0;
};

// Null restores the default; the caller keeps the object alive.
void SetFailoverSync(IFailoverSync* sync);
IFailoverSync& FailoverSync();

}  // namespace orun
