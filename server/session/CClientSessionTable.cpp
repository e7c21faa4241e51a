#include "server/session/CClientSessionTable.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "common/log/Trace.h"
#include "platform/CpuTimes.h"
#include "server/channel/CPreRecordedAudioSourceList.h"
#include "server/session/CClientSession.h"
#include "server/session/CSessionTables.h"
#include "server/session/StandInSessionLinks.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {
constexpr int kMaxCreateWorkers = 8;
}  // namespace

void CClientSessionTable::Create(const SessionEnvironment& environment) {
  if (environment.tables) environment.tables->Reset();
  m_mixPlan->Forget();
  m_mixerClients.Clear();  // each new session enters its own
  for (auto& word : m_sessionsToResolve) word.store(0, std::memory_order_relaxed);
  // A configured client's rings are some 120 KB whose pages are all touched
  // as they are made: with 1,000 clients that took well over a second on one
  // core, and the data port (a failover take-over's with it) opens only
  // after. Made in interleaved slices on the cores the process may use.
  const int workers = std::clamp(UsableCores(), 1, kMaxCreateWorkers);
  const auto createSlice = [&](int first) {
    for (int i = first; i < kMaxClients; i += workers) {
      auto* session = new (std::nothrow) CClientSession(i, environment);
      if (!session) TracePrint("Unable to allocate memory for Client!!!");
      else session->AllocateAudioBuffers();
      delete m_slots[static_cast<std::size_t>(i)].exchange(session, std::memory_order_acq_rel);
    }
  };
  std::vector<std::thread> helpers;
  for (int w = 1; w < workers; ++w) {
    try {
      helpers.emplace_back(createSlice, w);
    } catch (const std::system_error&) {
      createSlice(w);  // no thread to be had: this one makes the slice
    }
  }
  createSlice(0);
  for (std::thread& helper : helpers) helper.join();
}

void CClientSessionTable::Delete() {
  for (auto& slot : m_slots) delete slot.exchange(nullptr, std::memory_order_acq_rel);
  m_mixerClients.Clear();
  m_mixPlan->Forget();
}

CClientSessionTable& ClientSessionTable() {
  static CClientSessionTable table;
  return table;
}

SessionEnvironment& ProcessSessionEnvironment() {
  static SessionEnvironment environment{nullptr,
                                        &SessionTables(),
                                        &ClientSessionTable(),
                                        &StandInSessionLinks(),
                                        &StandInSessionLinks(),
                                        &StandInSessionLinks(),
                                        &ProcessPromptList()};
  return environment;
}

void CreateClientSessions() { ClientSessionTable().Create(ProcessSessionEnvironment()); }

void DeleteClientSessions() { ClientSessionTable().Delete(); }

}  // namespace orun
