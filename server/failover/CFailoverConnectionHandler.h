#pragma once
// What both ends of the failover link share. The link starts with the
// identification messages 0-2; until a side has accepted its partner
// (IsPartnerAccepted) nothing else is acted on. Afterwards the status
// messages 7001/7002 carry each side's failover state and client count, and
// the configuration copy (IFailoverSync) runs over the link's own queue of
// 23,100 entries, which is current while the link is up.
//
//   OnConnected: own queue emptied, the link's queue current, failover
//                observer slot started
//   OnMessage:   (derived: 0-2, 7001/7002) -> payload checked -> sync
//   OnIdle:      changes pushed while ACTIVE; closes on the family's shutdown
//   OnDisconnected: observer slot stopped, the own queue current again
//
// Threads: as CConnectionHandler (the link's connection thread drives it);
// the state it reports into is shared with the failover thread (see
// CFailoverState).
#include <atomic>
#include <cstdint>

#include "common/link/CConnectionHandler.h"
#include "server/failover/CFailoverState.h"
#include "server/failover/FailoverMessages.h"

namespace orun {

class CFailoverConnectionHandler : public CConnectionHandler {
 public:
  explicit CFailoverConnectionHandler(CFailoverState& state);

  void OnConnected() override;
  // Everything the derived handlers leave: checked, then handed to the sync.
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void OnIdle() override;
  void OnDisconnected() override;

  bool IsPartnerAccepted() const { return m_partnerAccepted.load(std::memory_order_acquire); }

 protected:
  CFailoverState& State() { return m_state; }
  void SetPartnerAccepted(bool accepted) { m_partnerAccepted.store(accepted, std::memory_order_release); }
  // Queues 7001 or 7002 with the local state and client count, after 7010
  // when the configuration's lineage is new to this link.
  void QueueStatus(FailoverMessageId id, FailoverState local);
  // Reads a 7001/7002 payload into the remote state; false (traced) when it
  // is malformed or names no state.
  bool StoreRemoteStatus(std::uint16_t id, const std::uint8_t* payload, int length);
  // Traces a message that arrived before the partner was accepted.
  void TraceIgnored(std::uint16_t id, int length) const;
  // Queues message 0 or 1 with this server's id and version.
  void QueueIdentity(std::uint16_t id);

 private:
  CFailoverState& m_state;
  CMessageFifo m_linkQueue{kFailoverSyncQueueCapacity};
  std::atomic<bool> m_partnerAccepted{false};
  // The lineage last sent on this link (the link's connection thread).
  bool m_lineageSent = false;
  std::uint64_t m_sentLineage = 0;
};

}  // namespace orun
