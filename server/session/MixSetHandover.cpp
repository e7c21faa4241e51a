#include "server/session/MixSetHandover.h"

#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/ControlMutexes.h"

namespace orun {

MixHandoverResult HandOverMixSets(CClientSessionTable& sessions, CSessionTables& tables, CControlMutex& mixerControl) {
  if (tables.MixerUpdate().load(std::memory_order_acquire) == 0) return MixHandoverResult::NothingToHandOver;
  // Built before the mutex is taken, so the mixer waits only for the copies
  // and the swap: data processing is the only writer of what a plan is made of.
  CMixPlan& plan = sessions.SpareMixPlan();
  plan.Build(sessions, CMixPlan::Sets::Handover);
  const CControlMutex::CLock lock = mixerControl.AcquireControl();
  if (!lock.IsAcquired()) return MixHandoverResult::MixerBusy;
  // Lowered before the copies: a mix set that changes meanwhile raises it
  // again (data processing is the only writer, so this is belt and braces).
  tables.MixerUpdate().store(0, std::memory_order_release);
  for (int client = 0; client < kMaxClients; ++client) {
    CClientSession* session = sessions.Find(client);
    if (!session || !session->IsActive()) continue;
    if (session->MixSetChanged().exchange(0, std::memory_order_acq_rel) == 0) continue;
    session->MixerMixSet().CopyFrom(session->MixSet());
  }
  sessions.SwapMixPlans();
  return MixHandoverResult::HandedOver;
}

}  // namespace orun
