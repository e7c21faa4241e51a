#include "server/session/CClientSessionTable.h"

#include <new>

#include "common/log/Trace.h"
#include "server/audio/CPreRecordedAudioSourceList.h"
#include "server/session/CClientSession.h"
#include "server/session/CSessionTables.h"
#include "server/app/LinkServices.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

void CClientSessionTable::Create(const SessionEnvironment& environment) {
  if (environment.tables) environment.tables->Reset();
  m_mixPlan->Forget();
  for (int i = 0; i < kMaxClients; ++i) {
    auto* session = new (std::nothrow) CClientSession(i, environment);
    if (!session) TracePrint("Unable to allocate memory for Client!!!");
    else session->AllocateAudioBuffers();
    delete m_slots[static_cast<std::size_t>(i)].exchange(session, std::memory_order_acq_rel);
  }
}

void CClientSessionTable::Delete() {
  for (auto& slot : m_slots) delete slot.exchange(nullptr, std::memory_order_acq_rel);
  m_mixPlan->Forget();
}

CClientSessionTable& ClientSessionTable() {
  static CClientSessionTable table;
  return table;
}

SessionEnvironment& ProcessSessionEnvironment() {
  static SessionEnvironment environment{nullptr,         &SessionTables(), &ClientSessionTable(),
                                        &TelexTrunkLink(), &DelecLink(),     &PresenceLinks(),
                                        &ProcessPromptList()};
  return environment;
}

void CreateClientSessions() { ClientSessionTable().Create(ProcessSessionEnvironment()); }

void DeleteClientSessions() { ClientSessionTable().Delete(); }

}  // namespace orun
