#pragma once
// The failover link's configuration copy (IFailoverSync) over the store of
// the process's session environment: while this side is ACTIVE the changes
// marked in the failover observer slot go out each idle pass, the whole
// configuration on request; whatever the partner sends is stored through
// the store's checked setters, and its file requests answered from the
// graphics and sound folders.
//
// Everything goes out through a paced front of the link's queue: a full
// transfer (a capacity configuration is some 26,000 messages) is larger
// than the queue's 23,100 entries, and the front holds the rest until the
// queue drains, keeping the order.
//
// A whole transfer (announced by the partner's status, ended by 6045) is
// held until its end and stored only then, and only when the partner's
// configuration is not older than this server's; one cut short is dropped.
// After a whole transfer stored, the copy is the partner's: while this side
// stands by, the time of its last change follows the partner's.
//
// Records this side stores while it is not ACTIVE leave marks in its own
// failover slot; they are dropped, so a hand-over does not send the
// partner's configuration straight back.
//
// Threads: the link's connection thread calls everything; the one link up
// at a time comes and goes under m_mutex.
#include <memory>
#include <mutex>

#include "server/failover/IFailoverSync.h"
#include "common/net/CPacedQueue.h"

namespace orun {

class CConfigurationData;
class CSessionTables;

class CFailoverConfigurationSync final : public IFailoverSync {
 public:
  CFailoverConfigurationSync();
  ~CFailoverConfigurationSync() override;

  void OnLinkUp(CMessageFifo& queue, CFailoverState& state) override;
  void OnLinkDown() override;
  void OnIdle(bool active) override;
  void SendFullConfiguration() override;
  void OnPartnerStatus(const FailoverStatusPayload& status) override;
  void OnPartnerMessage(const std::string& peerText, std::uint16_t id, std::uint16_t parameter,
                        const std::uint8_t* payload, int length) override;

  // Messages waiting for room in the link's queue (tests).
  std::size_t WaitingCount() const;

 private:
  struct Link;
  // The end marker of a held transfer: its records stored, or dropped when
  // the partner's configuration is older than this server's.
  void EndTransfer(Link& link, const std::string& peerText, std::uint16_t parameter, const std::uint8_t* payload,
                   int length);
  // Drops the marks that storing the partner's records left.
  void DropOwnMarks(CConfigurationData& config, CSessionTables* tables);
  static void DropRowMarks(CSessionTables* tables);

  mutable std::mutex m_mutex;
  std::unique_ptr<Link> m_link;  // guarded by m_mutex; null while no link is up
};

}  // namespace orun
