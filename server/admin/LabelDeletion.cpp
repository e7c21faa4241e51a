/*
 * Deletes a label in two locked passes with an unlocked wait between them. The first pass finds
 * the client behind the label and starts its end, the second frees that client's buffers and
 * removes the label. The session pointer and the name carry over from one pass to the other.
 */
#include "server/admin/LabelDeletion.h"

#include "common/base/CTimeout.h"
#include "common/log/Trace.h"
#include "common/records/ClientTypes.h"
#include "platform/Clock.h"
#include "server/app/ISipService.h"
#include "server/config/CLabelEditor.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {
namespace {

bool IsConnected(CClientSession& session) { return session.LoginCount().load(std::memory_order_acquire) > 0; }

}  // namespace

bool DeleteLabelAndClient(const LabelDeletionContext& context, int labelId) {
  CConfigurationData& config = context.config;
  LabelIdentity identity;
  std::string name;
  int client = -1;
  bool connected = false;
  CClientSession* session = nullptr;
  {
    const CConfigurationEditLock store(config);
    if (!config.GetLabelIdentity(labelId, identity)) return false;
    // Copied now because the error line is written after the lock is released.
    name = config.GetLabelText(labelId, 0, true);
    if (identity.category == kSystemLocal && identity.systemIndex == 0 && identity.kind == kKindClient)
      client = identity.number;
    session = context.sessions != nullptr ? context.sessions->Find(client) : nullptr;
    if (session != nullptr) {
      // A SIP client leaves connected false, so the wait below is skipped for it.
      if (IsSipType(config.ClientTypeOf(client))) {
        context.sip.RemoveSipClient(client);
      } else if (IsConnected(*session)) {
        // The change wakes the client's link, which closes on its disabled label.
        (void)config.SetLabelDisabled(labelId, true);
        connected = true;
      }
    }
  }
  if (connected) {
    CTimeout limit;
    limit.Start(kClientEndWaitMs);
    while (IsConnected(*session) && !limit.IsExpired()) SleepMs(kClientEndCheckMs);
    // Read again instead of trusting the timer, since the client may have ended during the last
    // sleep.
    if (IsConnected(*session))
      TraceError(context.traceCode, "[%s] ***ERROR*** Failed to terminate Client %d", name.c_str(), client);
  }
  // Other writers could change the store during the wait, so the result is the editor's own answer
  // and not a fixed true.
  const CConfigurationEditLock store(config);
  // A client still running keeps its buffers: its audio threads may use them.
  if (session != nullptr && !IsConnected(*session) && !session->IsActive()) session->FreeAudioBuffers();
  return CLabelEditor(config).DeleteLabelAndReferences(labelId);
}

}  // namespace orun
