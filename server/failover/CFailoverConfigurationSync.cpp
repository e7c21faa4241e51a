/*
 * Copies the configuration between two failover partners and decides whose copy stands when they
 * differ. Outgoing records pass through a paced queue that the idle pass feeds into the link's own
 * queue. Incoming store messages are buffered while an announced transfer is open and judged when
 * it ends; outside one they go to the record store once the lineage test passes. Per-link state
 * lives in Link and goes with it, while the archive note and the in-step mark outlive a reconnect.
 * Public entry points take m_mutex; the private helpers that get a Link rely on it being held.
 */
#include "server/failover/CFailoverConfigurationSync.h"

#include <cstring>

#include "common/base/DataFile.h"
#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "platform/File.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/failover/CFailoverRecordQueue.h"
#include "server/failover/CFailoverRecordStore.h"
#include "server/failover/CFailoverState.h"
#include "server/failover/CFailoverTransferBuffer.h"
#include "server/failover/ConfigurationRank.h"
#include "server/failover/FailoverStatus.h"
#include "server/failover/FailoverChangePush.h"
#include "server/failover/FailoverFiles.h"
#include "server/failover/FailoverFullTransfer.h"
#include "server/failover/FailoverMessages.h"
#include "server/failover/LabelDigest.h"
#include "server/failover/PartnerConfigurationArchive.h"
#include "common/records/RecordFields.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {
constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
}  // namespace

// What one link needs from up to down, rebuilt for each connection so that no half-received
// transfer or stale lineage carries over. The queue, state, configuration and tables are borrowed
// and must outlive it. Member order matters: records is built on out, and recordStore on records,
// so out has to be declared before both.
struct CFailoverConfigurationSync::Link {
  Link(CMessageFifo& queue, CFailoverState& linkState, CConfigurationData& store, CSessionTables* sessionTables)
      : state(linkState), config(store), tables(sessionTables), records(store, out),
        recordStore(store, sessionTables, records, linkState) {
    out.SetTarget(&queue);
  }

  CFailoverState& state;
  CConfigurationData& config;
  CSessionTables* tables;
  CPacedQueue out{{&CheckFailoverPayload, &FailoverMessageName}};
  CFailoverRecordQueue records;
  CFailoverRecordStore recordStore;
  CFailoverTransferBuffer transfer;
  // Only with this set does OnPartnerStatus let the partner's time of last change overwrite the
  // local one.
  bool storedWhole = false;  // a whole transfer from the partner was stored on this link
  PartnerLineage partner;    // what the partner's 7010 named
  bool refusedPushSaid = false;  // the first change refused as another configuration's was logged
};

CFailoverConfigurationSync::CFailoverConfigurationSync() = default;
// Defined here because destroying the unique_ptr member needs the complete Link, which the header
// only declares.
CFailoverConfigurationSync::~CFailoverConfigurationSync() = default;

// Builds the Link for a new connection. Without a configuration m_link stays null, and the other
// entry points then return without doing anything.
void CFailoverConfigurationSync::OnLinkUp(CMessageFifo& queue, CFailoverState& state) {
  const SessionEnvironment& environment = ProcessSessionEnvironment();
  std::lock_guard lock(m_mutex);
  // Dropped before the configuration is looked at, so a failed start cannot leave the previous
  // link's queue and state references in use.
  m_link.reset();
  if (environment.configuration == nullptr) {
    TraceError(kTrace, "[Failover] ***ERROR*** No configuration to copy over the failover link");
    return;
  }
  m_link = std::make_unique<Link>(queue, state, *environment.configuration, environment.tables);
  // As the observer slot, the rows' marks start clear: earlier changes are
  // not this link's concern (a full transfer carries them).
  DropRowMarks(environment.tables);
}

void CFailoverConfigurationSync::OnLinkDown() {
  std::lock_guard lock(m_mutex);
  // The held records go with the link unstored, so the configuration here is the one from before
  // the transfer; the count is read before the reset.
  if (m_link != nullptr && m_link->transfer.IsOpen())
    LogActivity("[Failover]: Configuration transfer from the partner cut short after %zu records ... this server "
                "keeps its own configuration",
                m_link->transfer.Count());
  m_link.reset();
}

std::size_t CFailoverConfigurationSync::WaitingCount() const {
  std::lock_guard lock(m_mutex);
  return m_link != nullptr ? m_link->out.WaitingCount() : 0;
}

// Runs once per idle pass. The queue is fed in either state, so answers and transfers still drain
// on a side that is not active, but only the active side pushes its own changes.
void CFailoverConfigurationSync::OnIdle(bool active) {
  std::lock_guard lock(m_mutex);
  if (m_link == nullptr) return;
  Link& link = *m_link;
  link.out.Feed();
  if (!active) {
    // Records stored from the partner leave the same marks as local edits. Left in place, they
    // would go back to the partner as changes once this side became active.
    if (link.recordStore.TakeStored()) DropOwnMarks(link.config, link.tables);
    return;
  }
  // Taken only past the early return, so a side that is not active leaves a waiting filter push
  // for later.
  const bool filterPush = link.state.TakeFilterPush();
  // The configuration lock is taken while m_mutex is already held. Keep that order wherever both
  // are needed, or two threads could block each other.
  const CConfigurationReadLock store(link.config);
  PushFailoverChanges(link.config, link.tables, link.records, filterPush);
}

// Queues lineage, status and then the records, in the order the partner's OnPartnerLineage,
// OnPartnerStatus and OnPartnerMessage depend on. If either of the first two cannot be queued
// nothing follows, because records without their announcement would be taken there as single
// changes.
void CFailoverConfigurationSync::SendFullConfiguration() {
  std::lock_guard lock(m_mutex);
  if (m_link == nullptr) return;
  Link& link = *m_link;
  // Announced by a status in the same queue, so the partner holds what follows until the end marker.
  // The lineage first, so the partner knows whose configuration it holds.
  const FailoverLineagePayload lineage = MakeFailoverLineage(false);
  const FailoverStatusPayload status = MakeFailoverStatus(link.state.Local(), true);
  // The primary announces with the request form of the status and the secondary with the response
  // form; the payload is built the same way for both.
  const FailoverMessageId statusId = link.state.IsPrimary() ? FailoverMessageId::FAILOVER_STATUS_REQUEST
                                                            : FailoverMessageId::FAILOVER_STATUS_RESPONSE;
  if (!link.out.Copy(static_cast<MessageId>(Id(FailoverMessageId::FAILOVER_CONFIGURATION_LINEAGE)), 0, &lineage,
                     sizeof lineage) ||
      !link.out.Copy(static_cast<MessageId>(Id(statusId)), 0, &status, sizeof status))
    return;
  const CConfigurationReadLock store(link.config);
  QueueFullConfiguration(link.config, link.tables, link.records);
}

// Reads the configuration part of a partner status. It either opens a transfer, or brings this
// side's time of last change up to date and checks whether both now hold the same configuration.
void CFailoverConfigurationSync::OnPartnerStatus(const FailoverStatusPayload& status) {
  if ((status.flags & kStatusCarriesConfiguration) == 0) return;
  const ConfigurationRank rank{status.configurationChangeMs, status.configurationClients};
  std::lock_guard lock(m_mutex);
  if (m_link == nullptr) return;
  Link& link = *m_link;
  if ((status.flags & kStatusTransferFollows) != 0) {
    if (link.transfer.IsOpen())
      TraceWarning(kTrace, "[Failover]: Configuration transfer restarted by the partner after %zu records",
                   link.transfer.Count());
    // The transfer takes the lineage named by the latest lineage message, which is why that
    // message has to come before this status.
    link.transfer.Open(rank, link.partner);
    TracePrint("[Failover]: Configuration transfer from the partner begins");
    return;
  }
  // Standing by with the partner's whole copy: its later edits arrive one by one, and so does their time.
  if (link.storedWhole && !link.transfer.IsOpen() && link.state.Local() != FailoverState::Active &&
      rank.changeMs > link.config.LastChangeMs())
    link.config.SetLastChangeMs(rank.changeMs);
  // This follows the time update on purpose, so one status can do both. With a whole copy stored,
  // a local time of 1000 and a status saying 1500, the time becomes 1500 and then compares equal
  // here, so the pair counts as in step if the lineages match too. An open transfer rules this
  // out, as its outcome is not decided yet.
  if (!link.transfer.IsOpen() && link.partner.known && link.partner.lineage == link.config.Lineage() &&
      rank.changeMs == link.config.LastChangeMs()) {
    NoteInStep(link);
    // A side that stepped down and reset while sending its newer configuration
    // waits for a whole one; the partner that stored it holds this very one
    // and sends none back: this side is configured.
    if (link.config.Lineage() != 0 && link.state.Local() == FailoverState::Unconfigured &&
        status.localState != static_cast<std::uint8_t>(FailoverState::Unconfigured))
      link.state.SetLocal(FailoverState::Standby);
  }
}

// Records the present lineage and time as held by both sides, along with the labels at that
// moment. Lineage 0 is not recorded. Call it only after lineage and time have their final values,
// since they form the mark.
void CFailoverConfigurationSync::NoteInStep(Link& link) {
  const CFailoverState::InStepMark mark{link.config.Lineage(), link.config.LastChangeMs()};
  if (mark.lineage == 0) return;
  // Statuses repeat while nothing changes, so the labels are digested again only when the mark
  // differs from the last one.
  if (!(m_inStep.known && m_inStep.mark == mark)) {
    const CConfigurationReadLock store(link.config);
    m_inStep.labels = DigestOf(link.config);
    m_inStep.mark = mark;
    m_inStep.known = true;
  }
  link.state.SetInStep(mark);
}

// Decides what becomes of a finished transfer. A never edited configuration is turned down and
// answered with this one; one of another lineage is archived if this side is primary; an older one
// of the same lineage is turned down; anything else is stored. An equal rank is stored too, since
// only a strictly lower one is refused.
void CFailoverConfigurationSync::EndTransfer(Link& link, const std::string& peerText, std::uint16_t parameter,
                                             const std::uint8_t* payload, int length) {
  const ConfigurationRank sender = link.transfer.SenderRank();
  const PartnerLineage senderLineage = link.transfer.SenderLineage();
  const ConfigurationRank own = LocalConfigurationRank();
  const std::uint64_t ownLineage = LocalConfigurationLineage();
  // Close hands over the records and ends the transfer whatever is decided below, so store
  // messages arriving afterwards count as single changes.
  std::vector<CFailoverTransferBuffer::Record> records = link.transfer.Close();
  // An empty configuration never edited takes any and replaces none: the partner is sent this one.
  if (senderLineage.known && senderLineage.lineage == 0 && ownLineage != 0) {
    LogActivity("[Failover]: Configuration from the partner not stored: an empty configuration never edited ... this "
                "server sends its own");
    if (link.state.Local() != FailoverState::Active) link.state.SetLocal(FailoverState::Standby);
    // Only a request: the transfer is not sent from here, as SendFullConfiguration locks m_mutex,
    // which is already held.
    link.state.RequestFullTransfer();
    return;
  }
  // Two configurations, not one edited on both sides: the primary's is the pair's.
  const bool oneConfiguration = DescendsFrom(senderLineage, ownLineage);
  if (!oneConfiguration && link.state.IsPrimary()) {
    KeepOwnConfiguration(link, peerText, records, sender, senderLineage.lineage, ownLineage);
    link.state.RequestFullTransfer();
    return;
  }
  // Times are compared only within one lineage. Between unrelated configurations the later edit
  // says nothing about which is right, so the primary's wins regardless of rank.
  if (oneConfiguration && sender < own) {
    LogActivity("[Failover]: Configuration from the partner not stored: older than this server's (last changed %llu, "
                "%u clients; here %llu, %u clients)",
                static_cast<unsigned long long>(sender.changeMs), static_cast<unsigned>(sender.clients),
                static_cast<unsigned long long>(own.changeMs), static_cast<unsigned>(own.clients));
    // This side is configured all the same: with its own, newer configuration.
    if (link.state.Local() != FailoverState::Active) link.state.SetLocal(FailoverState::Standby);
    return;
  }
  if (!oneConfiguration)
    LogActivity("[Failover]: The primary server's configuration (lineage %016llx) is the pair's: it replaces this "
                "server's (lineage %016llx)",
                static_cast<unsigned long long>(senderLineage.lineage), static_cast<unsigned long long>(ownLineage));
  // In step means nothing was edited here since both sides last matched. With a mark at time 1000
  // and an own time of 1200, the edits in between exist only here, so the configuration is
  // archived before it is overwritten. Lineage 0 needs no archive, having never been edited.
  const bool inStep = link.state.InStep() == CFailoverState::InStepMark{ownLineage, own.changeMs};
  if (ownLineage != 0 && !inStep) KeepReplacedConfiguration(link, records, own, ownLineage, oneConfiguration);
  for (const CFailoverTransferBuffer::Record& record : records)
    (void)link.recordStore.Handle(peerText, record.id, record.parameter, record.payload.data(),
                                  static_cast<int>(record.payload.size()));
  // The end marker is itself a record, the debug filter, and is stored last, after the ones it
  // closed.
  records.clear();
  (void)link.recordStore.Handle(peerText, Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE), parameter, payload, length);
  // Set after the records are in, so the sender's time is what remains. Later statuses are
  // compared with it for equality.
  link.config.SetLastChangeMs(sender.changeMs);
  // One configuration from now on: the partner's lineage with it (a partner that names none leaves this one's).
  if (senderLineage.known) link.config.SetLineage(senderLineage.lineage);
  link.storedWhole = true;
  // Must come after time and lineage are taken over, so that the mark and the label digest
  // describe the new configuration.
  if (senderLineage.known) NoteInStep(link);
  LogActivity("[Failover]: Configuration received whole from the partner and stored");
}

// Saves this server's configuration and reports which of its labels are lost. It reads the live
// configuration, so it has to run before the first incoming record is stored. A failed archive is
// logged but does not stop the replacement.
void CFailoverConfigurationSync::KeepReplacedConfiguration(Link& link,
                                                           const std::vector<CFailoverTransferBuffer::Record>& kept,
                                                           const ConfigurationRank& own, std::uint64_t ownLineage,
                                                           bool oneConfiguration) {
  std::vector<CFailoverTransferBuffer::Record> ownRecords;
  LabelDigest ownLabels;
  {
    // Records and digest are taken under one lock so that they describe the same moment; the
    // archive is written after it is released.
    const CConfigurationReadLock store(link.config);
    ownRecords = CaptureFullConfiguration(link.config, link.tables);
    ownLabels = DigestOf(link.config);
  }
  const std::string path = ArchiveReplacedConfiguration(ownRecords, own.changeMs, ownLineage, link.records, link.state);
  ownRecords.clear();
  // Keeps only the file name. If the path holds no slash, find_last_of gives npos, adding 1 wraps
  // to 0, and the whole path is used.
  const std::string name = path.empty() ? std::string("(none: it could not be written)")
                                        : path.substr(path.find_last_of('/') + 1);
  // The labels as they were when both last held one configuration tell which side edited what.
  const bool baseKnown = oneConfiguration && m_inStep.known && m_inStep.mark.lineage == ownLineage;
  const std::vector<DroppedLabel> dropped =
      DroppedLabels(baseKnown ? &m_inStep.labels : nullptr, ownLabels, DigestOf(kept));
  if (path.empty())
    LogActivity("[Failover]: ***ERROR*** This server's configuration, with edits the partner had not received, could "
                "not be kept in the Configuration Archive");
  else
    LogActivity("[Failover]: This server's configuration held edits the partner had not received: kept in the "
                "Configuration Archive as %s before the partner's replaces it",
                name.c_str());
  // Kind 0 carries the archive name and goes first, so the partner's log introduces the file
  // before the labels that follow.
  SendDropped(link, 0, 0, name, std::string());
  for (const DroppedLabel& label : dropped) {
    // An added label can lose its ID to another one. If label 12 was added here as "Night desk"
    // and the incoming configuration has 12 as "Workshop", the line ends by saying that its ID is
    // "Workshop" there.
    const std::string clash = label.edit == DroppedEdit::Added && !label.keptName.empty()
                                  ? " ... its ID is \"" + label.keptName + "\" in the configuration kept"
                                  : std::string();
    LogActivity("[Failover]: Edit dropped: label \"%s\" (ID %d) %s here%s", label.name.c_str(), label.labelId,
                DroppedEditName(label.edit), clash.c_str());
    SendDropped(link, static_cast<std::uint8_t>(label.edit), label.labelId, label.name, label.keptName);
  }
}

// Queues one dropped-edit notice. It only feeds the partner's log, so a failure to queue it is
// ignored and the replacement goes on.
void CFailoverConfigurationSync::SendDropped(Link& link, std::uint8_t kind, std::int16_t labelId,
                                             const std::string& text, const std::string& keptName) {
  FailoverDroppedPayload message{};
  message.kind = kind;
  message.labelId = labelId;
  SetWideField(message.text, text);
  SetWideField(message.keptName, keptName);
  (void)link.out.Copy(static_cast<MessageId>(Id(FailoverMessageId::FAILOVER_CONFIGURATION_DROPPED)), 0, &message,
                      sizeof message);
}

// Writes the partner's notices to this server's log and changes no configuration. There is no
// length argument: the connection handler must have passed the payload through
// CheckFailoverPayload first, because a full message is copied from it.
void CFailoverConfigurationSync::OnPartnerDropped(const std::uint8_t* payload) {
  FailoverDroppedPayload message;
  std::memcpy(&message, payload, sizeof message);
  const std::string text = WideFieldToUtf8(message.text);
  if (message.kind == 0) {
    LogActivity("[Failover]: The partner's configuration held edits this server had not received: the partner keeps "
                "it in its Configuration Archive as %s",
                text.c_str());
    return;
  }
  // Kinds beyond the last known one are dropped before the value is cast to DroppedEdit.
  if (message.kind > static_cast<std::uint8_t>(DroppedEdit::Deleted)) return;
  const std::string keptName = WideFieldToUtf8(message.keptName);
  const std::string clash = message.kind == static_cast<std::uint8_t>(DroppedEdit::Added) && !keptName.empty()
                                ? " ... its ID is \"" + keptName + "\" here"
                                : std::string();
  LogActivity("[Failover]: Edit dropped at the partner: label \"%s\" (ID %d) %s there%s", text.c_str(),
              message.labelId, DroppedEditName(static_cast<DroppedEdit>(message.kind)), clash.c_str());
}

// Archives the partner's unrelated configuration, logs the choice and tells the partner. The
// caller then requests a full transfer, so that the partner receives this one.
void CFailoverConfigurationSync::KeepOwnConfiguration(Link& link, const std::string& peerText,
                                                      const std::vector<CFailoverTransferBuffer::Record>& records,
                                                      const ConfigurationRank& sender, std::uint64_t senderLineage,
                                                      std::uint64_t ownLineage) {
  // Kept once per configuration the partner sends again and again (each link up).
  const bool kept = m_archived.lineage == senderLineage && m_archived.changeMs == sender.changeMs;
  const std::string path =
      kept ? m_archived.path
           : ArchivePartnerConfiguration(records, peerText, sender.changeMs, senderLineage, link.records, link.state);
  // Noted only on success, so a failed write is tried again at the next transfer.
  if (!path.empty()) m_archived = {senderLineage, sender.changeMs, path};
  LogActivity("[Failover]: Configuration from the partner not stored: it does not descend from this server's "
              "(lineage %016llx, clients %u; here %016llx, clients %u) ... this server keeps its own",
              static_cast<unsigned long long>(senderLineage), static_cast<unsigned>(sender.clients),
              static_cast<unsigned long long>(ownLineage), static_cast<unsigned>(LocalConfigurationRank().clients));
  if (path.empty()) LogActivity("[Failover]: ***ERROR*** The partner's configuration could not be kept in the Configuration Archive");
  else LogActivity("[Failover]: The partner's configuration is kept in the Configuration Archive as %s",
                   path.substr(path.find_last_of('/') + 1).c_str());
  const FailoverLineagePayload answer = MakeFailoverLineage(true);
  (void)link.out.Copy(static_cast<MessageId>(Id(FailoverMessageId::FAILOVER_CONFIGURATION_LINEAGE)), 0, &answer,
                      sizeof answer);
  // This side is configured all the same: with its own.
  if (link.state.Local() != FailoverState::Active) link.state.SetLocal(FailoverState::Standby);
}

// Takes in what the partner says its configuration is. This can adopt its lineage, sets the one
// later transfers and single changes are judged by, and logs a refusal if the partner kept its
// own.
void CFailoverConfigurationSync::OnPartnerLineage(Link& link, const std::uint8_t* payload) {
  FailoverLineagePayload message;
  std::memcpy(&message, payload, sizeof message);
  // The empty configuration both held was edited there: this copy, kept in
  // step by the partner's changes, is that configuration too.
  if (link.partner.known && link.partner.lineage == 0 && message.lineage != 0 && link.config.Lineage() == 0 &&
      link.state.Local() != FailoverState::Active)
    link.config.SetLineage(message.lineage);
  // Replaced only after the test above, which needs the previous value: it looks for a partner
  // going from lineage 0 to a real one while this side is still at 0.
  link.partner = {true, message.lineage};
  if ((message.flags & kLineageKeptOwn) == 0) return;
  LogActivity("[Failover]: The partner kept its own configuration (lineage %016llx): this server's (lineage %016llx) "
              "does not descend from it ... the partner keeps this server's in its Configuration Archive",
              static_cast<unsigned long long>(message.lineage),
              static_cast<unsigned long long>(LocalConfigurationLineage()));
}

// Tests a single change against the lineage the partner last named. A refusal is logged once per
// link, as an active partner may send many changes in a row.
bool CFailoverConfigurationSync::IsPartnersChangeTaken(Link& link) {
  if (DescendsFrom(link.partner, LocalConfigurationLineage())) return true;
  if (!link.refusedPushSaid)
    LogActivity("[Failover]: Changes from the partner not stored: its configuration (lineage %016llx) is not this "
                "server's (lineage %016llx)",
                static_cast<unsigned long long>(link.partner.lineage),
                static_cast<unsigned long long>(LocalConfigurationLineage()));
  link.refusedPushSaid = true;
  return false;
}

// Sorts a checked message by the order of the tests below: held transfer records first, then
// lineage and dropped notices, then single changes, and last the file requests and answers.
void CFailoverConfigurationSync::OnPartnerMessage(const std::string& peerText, std::uint16_t id,
                                                  std::uint16_t parameter, const std::uint8_t* payload, int length) {
  std::lock_guard lock(m_mutex);
  if (m_link == nullptr) return;
  Link& link = *m_link;
  // Only store messages are held. Lineage, notices and file traffic are handled at once even while
  // a transfer is open.
  if (link.transfer.IsOpen() && CFailoverRecordStore::IsStoreId(id)) {
    // The debug filter update marks the end only inside a transfer; outside one it is an ordinary
    // single change.
    if (id == Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE)) EndTransfer(link, peerText, parameter, payload, length);
    else link.transfer.Add(id, parameter, payload, length);
    return;
  }
  if (id == Id(FailoverMessageId::FAILOVER_CONFIGURATION_LINEAGE)) {
    OnPartnerLineage(link, payload);
    return;
  }
  if (id == Id(FailoverMessageId::FAILOVER_CONFIGURATION_DROPPED)) {
    OnPartnerDropped(payload);
    return;
  }
  // The partner's single changes only reach the configuration they change.
  if (CFailoverRecordStore::IsStoreId(id) && !IsPartnersChangeTaken(link)) return;
  // Handle returns true when it has dealt with the id; the rest falls through to the file
  // messages.
  if (link.recordStore.Handle(peerText, id, parameter, payload, length)) return;
  // A negative length becomes 0, since the cast would otherwise turn it into a huge size.
  const auto size = static_cast<std::size_t>(length < 0 ? 0 : length);
  const std::string dataFolder = CrossbarDataFolder();
  switch (static_cast<FailoverMessageId>(id)) {
    case FailoverMessageId::FAILOVER_GRAPHICS_FILE_REQUEST:
    case FailoverMessageId::FAILOVER_SOUND_FILE_REQUEST: {
      const bool sound = id == Id(FailoverMessageId::FAILOVER_SOUND_FILE_REQUEST);
      // The answer is moved into the queue, so the file's content is not copied a second time.
      BuiltPayload answer =
          BuildFailoverFileAnswer(sound, sound ? SoundFolderIn(dataFolder) : GraphicsFolderIn(dataFolder), payload);
      const FailoverMessageId reply = sound ? FailoverMessageId::FAILOVER_SOUND_FILE_RESPONSE
                                            : FailoverMessageId::FAILOVER_GRAPHICS_FILE_RESPONSE;
      (void)link.out.Owned(static_cast<MessageId>(Id(reply)), 0, std::move(answer));
      return;
    }
    case FailoverMessageId::FAILOVER_GRAPHICS_FILE_RESPONSE:
    case FailoverMessageId::FAILOVER_SOUND_FILE_RESPONSE: {
      const bool sound = id == Id(FailoverMessageId::FAILOVER_SOUND_FILE_RESPONSE);
      (void)StoreFailoverFileAnswer(sound, sound ? SoundFolderIn(dataFolder) : GraphicsFolderIn(dataFolder), payload,
                                    size);
      return;
    }
    default:
      TracePrint("[Failover] Message ID %d not recognized (Size of message: %d bytes)", id, length);
      return;
  }
}

// Clears both kinds of marks left by stored records: those in the tracker's failover slot and
// those on the talk and listen rows.
void CFailoverConfigurationSync::DropOwnMarks(CConfigurationData& config, CSessionTables* tables) {
  CConfigurationChangeTracker& tracker = config.ChangeTracker();
  // Stopping and restarting empties the slot. The restart depends on the stop returning true, so a
  // slot that was not observing is not switched on here.
  if (tracker.StopObserver(kObserverFailover)) (void)tracker.StartObserver(kObserverFailover);
  DropRowMarks(tables);
}

// Taking a mark clears it, so the results are discarded on purpose. Without session tables there
// are no rows to clear.
void CFailoverConfigurationSync::DropRowMarks(CSessionTables* tables) {
  if (tables == nullptr) return;
  for (int client = 0; client < kMaxClients; ++client) {
    (void)tables->TalkStates().TakeFailoverMark(client);
    (void)tables->ListenStates().TakeFailoverMark(client);
  }
}

}  // namespace orun
