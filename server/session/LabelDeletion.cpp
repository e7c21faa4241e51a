#include "server/session/LabelDeletion.h"

#include "common/base/CTimeout.h"
#include "common/log/Trace.h"
#include "common/records/ClientTypes.h"
#include "platform/Clock.h"
#include "server/services/ISipService.h"
#include "server/config/CLabelEditor.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {
namespace {

bool IsConnected(CClientSession& session) { return session.LoginCount().load(std::memory_order_acquire) > 0; }

// Under the edit lock. A client still running keeps its buffers: its audio
// threads may use them.
bool DeleteNow(CConfigurationData& config, CClientSession* session, int labelId) {
  if (session != nullptr && !IsConnected(*session) && !session->IsActive()) session->FreeAudioBuffers();
  return CLabelEditor(config).DeleteLabelAndReferences(labelId);
}

}  // namespace

bool DeleteLabelAndClient(const LabelDeletionContext& context, int labelId) {
  CConfigurationData& config = context.config;
  std::string name;
  int client = -1;
  CClientSession* session = nullptr;
  bool sip = false;
  {
    const CConfigurationEditLock store(config);
    LabelIdentity identity;
    if (!config.GetLabelIdentity(labelId, identity)) return false;
    if (identity.category == kSystemLocal && identity.systemIndex == 0 && identity.kind == kKindClient)
      client = identity.number;
    session = context.sessions != nullptr ? context.sessions->Find(client) : nullptr;
    sip = session != nullptr && IsSipType(config.ClientTypeOf(client));
    if (!sip && (session == nullptr || !IsConnected(*session))) return DeleteNow(config, session, labelId);
    if (!sip) {
      // The change wakes the client's link, which closes on its disabled
      // label; its logout (which sees the count drop and then takes this
      // lock) deletes the label.
      (void)config.SetLabelDisabled(labelId, true);
      session->LabelDeletionAtLogout() = labelId;
      name = config.GetLabelText(labelId, 0, true);
    }
  }
  if (sip) {
    // The SIP server waits for the client to end, and the client and the
    // SIP server read the store meanwhile: never under the store's lock.
    context.sip.RemoveSipClient(client);
    const CConfigurationEditLock store(config);
    LabelIdentity identity;
    return config.GetLabelIdentity(labelId, identity) && identity.kind == kKindClient && identity.number == client &&
           DeleteNow(config, session, labelId);
  }
  if (!context.awaitEnd) return true;
  CTimeout limit;
  limit.Start(kClientEndWaitMs);
  const auto deleted = [&] {
    const CConfigurationReadLock store(config);
    return session->LabelDeletionAtLogout() != labelId;
  };
  while (!deleted() && !limit.IsExpired()) SleepMs(kClientEndCheckMs);
  if (!deleted()) TraceError(context.traceCode, "[%s] ***ERROR*** Failed to terminate Client %d", name.c_str(), client);
  return true;
}

void FinishLabelDeletionAtLogout(CConfigurationData& config, CClientSession& session) {
  const CConfigurationEditLock store(config);
  const int labelId = session.LabelDeletionAtLogout();
  if (labelId < 0) return;
  session.LabelDeletionAtLogout() = -1;
  // Still this client's label (nothing else deleted it and reused the id).
  LabelIdentity identity;
  if (!config.GetLabelIdentity(labelId, identity) || identity.kind != kKindClient ||
      identity.number != session.ClientIndex())
    return;
  (void)DeleteNow(config, &session, labelId);
}

}  // namespace orun
