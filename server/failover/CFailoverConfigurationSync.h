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
// configuration descends from this server's (its lineage, which the
// partner's 7010 names before the status) and is not older; one cut short
// is dropped. One that does not descend is another configuration: the
// primary's is the pair's. The primary keeps the secondary's in the
// "Configuration Archive", tells it so (7010 with kLineageKeptOwn) and sends
// its own whole; the secondary takes the primary's. Single changes are
// stored only while both hold one configuration.
// Before a whole configuration replaces one holding edits the partner never
// received (not in step: lineage and time of last change differ from the
// ones both last held), the replaced one is kept in the archive too, and
// both activity logs name the labels it drops (7011), told apart from the
// partner's edits by the labels as they were when both were last in step.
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
#include <string>
#include <vector>

#include "server/failover/CFailoverState.h"
#include "server/failover/CFailoverTransferBuffer.h"
#include "server/failover/LabelDigest.h"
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
  // A whole configuration from the partner that does not descend from this
  // server's: kept in the archive, this server's kept, both sides told.
  void KeepOwnConfiguration(Link& link, const std::string& peerText,
                            const std::vector<CFailoverTransferBuffer::Record>& records,
                            const ConfigurationRank& sender, std::uint64_t senderLineage, std::uint64_t ownLineage);
  // Before the partner's whole configuration replaces this server's, which
  // holds edits the partner never received: this server's kept in the
  // archive, the labels it drops named in both activity logs (7011).
  void KeepReplacedConfiguration(Link& link, const std::vector<CFailoverTransferBuffer::Record>& kept,
                                 const ConfigurationRank& own, std::uint64_t ownLineage, bool oneConfiguration);
  void SendDropped(Link& link, std::uint8_t kind, std::int16_t labelId, const std::string& text,
                   const std::string& keptName);
  // 7011: what the partner dropped of its own when it took ours.
  void OnPartnerDropped(const std::uint8_t* payload);
  // Both sides hold one configuration (lineage and time of last change):
  // its labels are kept as the base later edits are told apart from.
  void NoteInStep(Link& link);
  // 7010: what the partner's configuration is; whether it kept its own over ours.
  void OnPartnerLineage(Link& link, const std::uint8_t* payload);
  // A single change of the partner's is stored only into a configuration it
  // descends from (DescendsFrom).
  bool IsPartnersChangeTaken(Link& link);
  // Drops the marks that storing the partner's records left.
  void DropOwnMarks(CConfigurationData& config, CSessionTables* tables);
  static void DropRowMarks(CSessionTables* tables);

  mutable std::mutex m_mutex;
  std::unique_ptr<Link> m_link;  // guarded by m_mutex; null while no link is up
  // The partner's configuration last kept in the archive (guarded by m_mutex).
  struct Archived {
    std::uint64_t lineage = 0;
    std::uint64_t changeMs = 0;
    std::string path;
  } m_archived;
  // The configuration last held in step with the partner (guarded by m_mutex).
  struct InStep {
    bool known = false;
    CFailoverState::InStepMark mark;
    LabelDigest labels;
  } m_inStep;
};

}  // namespace orun
