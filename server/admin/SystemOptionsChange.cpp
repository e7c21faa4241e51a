/*
 * Stores new system options and triggers what depends on them, by comparing a snapshot taken
 * before the store with one taken after it. The order matters: snapshot, store, second snapshot,
 * forwarding to clients, then the restart requests. A refused record ends the work before anything
 * is forwarded or restarted. The three comparisons are independent, so one change can ask for
 * several restarts.
 */
#include "server/admin/SystemOptionsChange.h"

#include <cstring>
#include <string>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/net/IpAddressText.h"
#include "common/net/MessageSend.h"
#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "common/records/RecordFields.h"
#include "common/records/SystemRecords.h"
#include "server/services/IApplicationControl.h"
#include "server/services/ISipService.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CSystemRecordEditor.h"
#include "server/failover/CFailoverState.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"

namespace orun {
namespace {

constexpr std::uint32_t kLegacySystemOptionsBytes = 50;  // clients older than 2.2.0-2
constexpr int kFirstForwardedType = 10;                  // panels ...
constexpr int kLastForwardedType = 99;                   // ... and Portlink devices

// What decides the restarts after a change.
struct RestartFields {
  std::uint32_t primaryAddress;
  std::uint16_t dataPort;
  std::uint16_t audioPort;
  std::uint16_t mixRateHz;
  std::uint16_t sipPort;
  std::string sipDomain;
  FailbackSetting failback;

  // Called on the newer snapshot with the older one as argument. One differing field is enough,
  // and setting a field to the value it already had asks for nothing.
  bool NeedsServerRestart(const RestartFields& was) const {
    return primaryAddress != was.primaryAddress || dataPort != was.dataPort || audioPort != was.audioPort ||
           mixRateHz != was.mixRateHz;
  }
  bool NeedsSipRestart(const RestartFields& was) const { return sipPort != was.sipPort || sipDomain != was.sipDomain; }
  bool FailbackChanged(const RestartFields& was) const {
    return failback.type != was.failback.type || failback.hours != was.failback.hours ||
           failback.minutes != was.failback.minutes;
  }
};

// Copies the values, the domain text included, because Options() refers to the store's own record,
// which the change overwrites. A kept reference would make both snapshots equal.
RestartFields RestartFieldsOf(const tagSystemOptions& options, const IApplicationControl& application) {
  RestartFields fields;
  fields.primaryAddress = options.primaryServerAddress;
  fields.dataPort = options.primaryServerDataPort;
  fields.audioPort = options.primaryServerAudioPort;
  fields.mixRateHz = options.audioMixSampleRateHz;
  fields.sipPort = options.primaryServerSipPort;
  fields.sipDomain = NarrowFieldToString(options.sipDomainName);
  // Compares the domain in effect, not the typed one: entering the server's own address into an
  // empty field gives the same text and so no SIP restart.
  if (fields.sipDomain.empty()) fields.sipDomain = Ipv4Text(application.ServerAddress());
  fields.failback.type = options.failoverAutomaticFailbackType;
  fields.failback.hours = options.failoverAutomaticFailbackHours;
  fields.failback.minutes = options.failoverAutomaticFailbackMinutes;
  return fields;
}

void ForwardToClients(const SystemOptionsChangeContext& context) {
  if (context.sessions == nullptr || context.tables == nullptr) return;
  // Taken from the store after the change, so clients receive the record as stored and not the
  // console's raw payload.
  const tagSystemOptions& options = context.config.System().Options();
  for (int client = 0; client < kMaxClients; ++client) {
    const int type = context.config.ClientTypeOf(client);
    // Both limits are included: types 10 and 99 get the record, type 100 does not. Clients that
    // are offline are passed over.
    if (!context.tables->IsOnline(client) || type < kFirstForwardedType || type > kLastForwardedType) continue;
    CClientSession* session = context.sessions->Find(client);
    if (session == nullptr) continue;
    // An older client gets the first 50 bytes of the same record, so fields it knows must keep
    // their places at the front. Version 2.2.0-1 gets 50 bytes, 2.2.0-2 the whole record.
    const std::uint32_t size = session->Version().IsOlderThan(2, 2, 0, 2) ? kLegacySystemOptionsBytes
                                                                           : static_cast<std::uint32_t>(sizeof options);
    const tagClientCredentials* credentials = context.config.Credentials().Get(client);
    TraceInfo(context.traceCode, "[%s]: Sending CONFIGURATION_DATA_SYSTEM_OPTIONS to %s", context.who,
              credentials ? WideFieldToUtf8(credentials->loginName).c_str() : "");
    (void)QueueChecked(session->Queue(), MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, &options, size);
  }
}

}  // namespace

bool ApplySystemOptionsChange(const SystemOptionsChangeContext& context, const std::uint8_t* payload,
                              std::size_t bytes) {
  TraceInfo(context.traceCode, "[%s]: Processing CONFIGURATION_DATA_SYSTEM_OPTIONS", context.who);
  LogActivity("[%s]: System Configuration changed ... System Options updated", context.who);
  // Must come before SetSystemOptions, since the old values cannot be read afterwards.
  const RestartFields was = RestartFieldsOf(context.config.System().Options(), context.application);
  if (!CSystemRecordEditor(context.config).SetSystemOptions(payload, bytes)) {
    TraceWarning(context.traceCode, "[%s]: ***WARNING*** CONFIGURATION_DATA_SYSTEM_OPTIONS not stored (Size: %d)",
                 context.who, static_cast<int>(bytes));
    return false;
  }
  // Read back from the store, so the restarts are decided by what was really stored.
  const RestartFields now = RestartFieldsOf(context.config.System().Options(), context.application);
  // The record is queued to the clients before any restart is requested.
  ForwardToClients(context);
  if (now.NeedsServerRestart(was)) {
    LogActivity("[%s]: System Restart requested", context.who);
    context.application.RequestRestart(IApplicationControl::kRestartPauseOptionsMs);
  }
  if (now.NeedsSipRestart(was)) {
    LogActivity("[%s]: SIP Server Restart requested", context.who);
    context.sip.RequestSipRestart();
  }
  CFailoverState* failover = context.failover;
  // A primary or a secondary that is not ACTIVE skips this, though the new setting is already
  // stored. The setting is handed over with the request.
  if (now.FailbackChanged(was) && failover != nullptr && !failover->IsPrimary() &&
      failover->Local() == FailoverState::Active)
    failover->RequestFailbackRestart(now.failback);
  return true;
}

}  // namespace orun
