#include "server/failover/CFailoverConfigurationSync.h"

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
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {
constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
}  // namespace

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
  bool storedWhole = false;  // a whole transfer from the partner was stored on this link
};

CFailoverConfigurationSync::CFailoverConfigurationSync() = default;
CFailoverConfigurationSync::~CFailoverConfigurationSync() = default;

void CFailoverConfigurationSync::OnLinkUp(CMessageFifo& queue, CFailoverState& state) {
  const SessionEnvironment& environment = ProcessSessionEnvironment();
  std::lock_guard lock(m_mutex);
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

void CFailoverConfigurationSync::OnIdle(bool active) {
  std::lock_guard lock(m_mutex);
  if (m_link == nullptr) return;
  Link& link = *m_link;
  link.out.Feed();
  if (!active) {
    if (link.recordStore.TakeStored()) DropOwnMarks(link.config, link.tables);
    return;
  }
  const bool filterPush = link.state.TakeFilterPush();
  const CConfigurationReadLock store(link.config);
  PushFailoverChanges(link.config, link.tables, link.records, filterPush);
}

void CFailoverConfigurationSync::SendFullConfiguration() {
  std::lock_guard lock(m_mutex);
  if (m_link == nullptr) return;
  Link& link = *m_link;
  // Announced by a status in the same queue, so the partner holds what follows until the end marker.
  const FailoverStatusPayload status = MakeFailoverStatus(link.state.Local(), true);
  const FailoverMessageId statusId = link.state.IsPrimary() ? FailoverMessageId::FAILOVER_STATUS_REQUEST
                                                            : FailoverMessageId::FAILOVER_STATUS_RESPONSE;
  if (!link.out.Copy(static_cast<MessageId>(Id(statusId)), 0, &status, sizeof status)) return;
  const CConfigurationReadLock store(link.config);
  QueueFullConfiguration(link.config, link.tables, link.records);
}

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
    link.transfer.Open(rank);
    TracePrint("[Failover]: Configuration transfer from the partner begins");
    return;
  }
  // Standing by with the partner's whole copy: its later edits arrive one by one, and so does their time.
  if (!link.storedWhole || link.transfer.IsOpen() || link.state.Local() == FailoverState::Active) return;
  if (rank.changeMs > link.config.LastChangeMs()) link.config.SetLastChangeMs(rank.changeMs);
}

void CFailoverConfigurationSync::EndTransfer(Link& link, const std::string& peerText, std::uint16_t parameter,
                                             const std::uint8_t* payload, int length) {
  const ConfigurationRank sender = link.transfer.SenderRank();
  const ConfigurationRank own = LocalConfigurationRank();
  std::vector<CFailoverTransferBuffer::Record> records = link.transfer.Close();
  if (sender < own) {
    LogActivity("[Failover]: Configuration from the partner not stored: older than this server's (last changed %llu, "
                "%u clients; here %llu, %u clients)",
                static_cast<unsigned long long>(sender.changeMs), static_cast<unsigned>(sender.clients),
                static_cast<unsigned long long>(own.changeMs), static_cast<unsigned>(own.clients));
    // This side is configured all the same: with its own, newer configuration.
    if (link.state.Local() != FailoverState::Active) link.state.SetLocal(FailoverState::Standby);
    return;
  }
  for (const CFailoverTransferBuffer::Record& record : records)
    (void)link.recordStore.Handle(peerText, record.id, record.parameter, record.payload.data(),
                                  static_cast<int>(record.payload.size()));
  records.clear();
  (void)link.recordStore.Handle(peerText, Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE), parameter, payload, length);
  link.config.SetLastChangeMs(sender.changeMs);
  link.storedWhole = true;
  LogActivity("[Failover]: Configuration received whole from the partner and stored");
}

void CFailoverConfigurationSync::OnPartnerMessage(const std::string& peerText, std::uint16_t id,
                                                  std::uint16_t parameter, const std::uint8_t* payload, int length) {
  std::lock_guard lock(m_mutex);
  if (m_link == nullptr) return;
  Link& link = *m_link;
  if (link.transfer.IsOpen() && CFailoverRecordStore::IsStoreId(id)) {
    if (id == Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE)) EndTransfer(link, peerText, parameter, payload, length);
    else link.transfer.Add(id, parameter, payload, length);
    return;
  }
  if (link.recordStore.Handle(peerText, id, parameter, payload, length)) return;
  const auto size = static_cast<std::size_t>(length < 0 ? 0 : length);
  const std::string dataFolder = CrossbarDataFolder();
  switch (static_cast<FailoverMessageId>(id)) {
    case FailoverMessageId::FAILOVER_GRAPHICS_FILE_REQUEST:
    case FailoverMessageId::FAILOVER_SOUND_FILE_REQUEST: {
      const bool sound = id == Id(FailoverMessageId::FAILOVER_SOUND_FILE_REQUEST);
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

void CFailoverConfigurationSync::DropOwnMarks(CConfigurationData& config, CSessionTables* tables) {
  CConfigurationChangeTracker& tracker = config.ChangeTracker();
  if (tracker.StopObserver(kObserverFailover)) (void)tracker.StartObserver(kObserverFailover);
  DropRowMarks(tables);
}

void CFailoverConfigurationSync::DropRowMarks(CSessionTables* tables) {
  if (tables == nullptr) return;
  for (int client = 0; client < kMaxClients; ++client) {
    (void)tables->TalkStates().TakeFailoverMark(client);
    (void)tables->ListenStates().TakeFailoverMark(client);
  }
}

}  // namespace orun
