/*
 * Queues configuration and state messages to connected clients. SendConnectionStates serves one
 * session that the caller passes in; the other three gather their data once and then walk the
 * online clients through ForEachOnlineSession, so every receiver gets the same content. Each
 * function filters its receivers, by panel, by program version or by what the session has been
 * sent before. Results of queuing are dropped, so a failure at one client does not stop the rest.
 */
#include "server/session/DataProcessingBroadcasts.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/records/ClientTypes.h"
#include "common/net/ControlFrame.h"
#include "common/net/MessageCatalogue.h"
#include "common/net/MessageSend.h"
#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {

constexpr std::uint32_t kTraceId = TraceCode(kTraceDataProcessing);

// Calls fn(session) for every online client whose session exists.
template <typename Fn>
void ForEachOnlineSession(const SessionEnvironment& environment, Fn fn) {
  // Without a session table or session tables nothing is sent. The online bit and the session are
  // looked up separately, so an online client without a session is skipped.
  if (!environment.sessions || !environment.tables) return;
  for (int client = 0; client < kMaxClients; ++client) {
    if (!environment.tables->IsOnline(client)) continue;
    if (CClientSession* session = environment.sessions->Find(client)) fn(*session);
  }
}

// Without a configuration no client counts as a panel, so panel-only messages then go to nobody.
bool IsPanel(const SessionEnvironment& environment, int client) {
  return environment.configuration && environment.configuration->IsPanelClient(client);
}

}  // namespace

void SendConnectionStates(CClientSession& session, bool onlineChanged, bool systemsChanged) {
  const SessionEnvironment& environment = session.Environment();
  if ((!onlineChanged && !systemsChanged) || !IsPanel(environment, session.ClientIndex())) return;
  std::array<std::uint8_t, kClientBitSetBytes> bytes{};
  if (onlineChanged) {
    environment.tables->OnlineClients().CopyBytesTo(bytes.data(), bytes.size());
    // Programs older than 4.0 get the same bytes cut to kLegacyClientBitSetBytes; the
    // remote-system set below is sent at one size to all versions.
    const bool fullSet = session.Version().IsAtLeast(4, 0, CSoftwareVersion::kAny, 0);
    (void)QueueChecked(session.Queue(), MessageId::CLIENT_CONNECTION_STATE_CHANGE, 0, bytes.data(),
                       fullSet ? kClientBitSetBytes : kLegacyClientBitSetBytes);
  }
  if (systemsChanged) {
    // The buffer may still hold the online bits from the block above.
    bytes.fill(0);
    environment.tables->RemoteSystems().CopyBytesTo(bytes.data(), bytes.size());
    (void)QueueChecked(session.Queue(), MessageId::SYSTEM_CONNECTION_STATE_CHANGE, 0, bytes.data(),
                       kClientBitSetBytes);
  }
}

void SendChangedLabelRecord(const SessionEnvironment& environment, int labelId) {
  CConfigurationData* configuration = environment.configuration;
  if (!configuration || !IsLabelIdInRange(labelId)) return;
  const tagLabelInfo* record = configuration->GetLabelRecord(labelId);
  if (!record) return;  // deleted since it was marked: nothing to send
  // One copy is taken before the walk, and every session is sent that copy.
  tagLabelInfo copy;
  std::memcpy(&copy, record, sizeof copy);
  const auto labelIndex = static_cast<std::uint16_t>(labelId - kFirstLabelId);
  ForEachOnlineSession(environment, [&](CClientSession& session) {
    // Only panels whose sent-records set has this label get the update.
    if (!IsPanel(environment, session.ClientIndex()) || !session.LabelRecordsSent().TestBit(labelIndex)) return;
    (void)session.SendToClient<MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE>(static_cast<std::uint16_t>(labelId),
                                                                             copy);
  });
}

void BroadcastSystemList(const SessionEnvironment& environment) {
  CConfigurationData* configuration = environment.configuration;
  if (!configuration) return;
  std::array<tagSystemListItem, kMaxSystems> records;
  // The clamp keeps the copy inside the fixed array and the announced count equal to the records
  // sent. A count of 0 is still queued, as an empty list.
  const int count = std::clamp(configuration->SystemListCount(), 0, kMaxSystems);
  std::memcpy(records.data(), configuration->SystemListRecords(), static_cast<std::size_t>(count) * sizeof records[0]);
  ForEachOnlineSession(environment, [&](CClientSession& session) {
    if (!IsPanel(environment, session.ClientIndex())) return;
    (void)QueueChecked(session.Queue(), MessageId::CONFIGURATION_DATA_SYSTEM_LIST, static_cast<std::uint16_t>(count),
                       records.data(), static_cast<std::uint32_t>(count) * sizeof records[0]);
  });
}

void BroadcastDebugFilter(const SessionEnvironment& environment) {
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  const std::uint16_t count = DebugFilter().GetFilters(words);
  std::array<std::uint8_t, CDebugFilter::kMaxWords * 4> payload{};
  // Each word is written low byte first, whatever the host's order; 3 filters make 12 bytes.
  for (std::size_t i = 0; i < count; ++i) PutLe32(payload.data() + 4 * i, words[i]);
  const std::uint32_t size = 4u * count;
  ForEachOnlineSession(environment, [&](CClientSession& session) {
    const bool panel = IsPanel(environment, session.ClientIndex());
    // Clients that are not panels get this message too, but the lowest build differs: Windows x86
    // 3.0.0-79 for a panel, 3.0.0-45 for the others. An empty filter list is also sent, with count
    // and size 0.
    if (!session.Version().IsAtLeastOnPlatform(SoftwarePlatform::WindowsX86, 3, 0, 0, panel ? 79 : 45)) return;
    TraceInfo(kTraceId, "[%s]: Queuing CLIENT_DEBUG_LOG_FILTER (iSize: %u) ... # of Filters: %u",
              session.LabelText().c_str(), size, static_cast<unsigned>(count));
    (void)QueueChecked(session.Queue(), MessageId::CLIENT_DEBUG_FILTER, count, payload.data(), size);
  });
}

}  // namespace orun
