#pragma once
// The configuration copy between the two servers of a pair, as the failover
// link's handlers use it: pushing changes while this side is ACTIVE, the
// whole configuration on request, and storing (or answering) what the
// partner sends. Until it is installed the link only exchanges status: the
// default pushes nothing and traces what it receives.
//
// Threads: installed before any failover thread starts; called from the
// failover link's connection thread.
#include <cstdint>
#include <string>

#include "common/net/CMessageFifo.h"

namespace orun {

class IFailoverSync {
 public:
  virtual ~IFailoverSync() = default;
  // The changes marked in the failover observer slot since the last call.
  virtual void PushChanges(CMessageFifo& queue) = 0;
  // Everything, in the order the partner stores it.
  virtual void SendFullConfiguration(CMessageFifo& queue) = 0;
  // A configuration record, listen update or file message the partner sent
  // (its payload already checked against its message list).
  virtual void OnPartnerMessage(const std::string& peerText, std::uint16_t id, std::uint16_t parameter,
                                const std::uint8_t* payload, int length, CMessageFifo& queue) = 0;
};

// Null restores the default; the caller keeps the object alive.
void SetFailoverSync(IFailoverSync* sync);
IFailoverSync& FailoverSync();

}  // namespace orun
