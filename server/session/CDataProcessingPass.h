#pragma once
// One pass of data processing, every 25 ms:
//
//   under the data-processing control mutex (200 ms wait, else the pass is skipped):
//     take the online / remote-system changed flags
//     each local client label, session active: ResolveTalk, ResolveListen,
//       ResolveMix; connection states to panels when they changed
//       (when neither changed, only the sessions marked in the table's
//       SessionsToResolve: those that raised a resolve flag or became
//       active; an idle pass visits no session)
//     party-line and fixed-group voice activity, its broadcast
//     mixer hand-over (under the mixer mutex too; deferred when it is busy)
//   without it:
//     changed label records, changed fixed groups (everyone resolves again),
//     the system list, the debug filter
//
// Configuration changes are this thread's observer slot of the change
// tracker (kObserverDataProcessing), each mark taken once; the debug filter
// has its own flag, raised when the filter changed.
//
// Threads: data-processing thread only (tests run passes on their own thread).
#include <atomic>
#include <cstdint>

#include "common/base/CThreadAffinity.h"
#include "server/session/CGroupVoiceActivity.h"
#include "server/session/MixSetHandover.h"

namespace orun {

class CClientSession;
class CControlMutex;
struct SessionEnvironment;

enum class PassResult : std::uint8_t {
  Done,
  Skipped,  // the data-processing control mutex was not free within 200 ms
};

class CDataProcessingPass {
 public:
  // filterChanged: raised (1) when the debug filter changed, cleared here.
  CDataProcessingPass(const SessionEnvironment& environment, CControlMutex& ownControl, CControlMutex& mixerControl,
                      std::atomic<bool>& filterChanged);

  // The observer slot starts clear, the voice-activity states are forgotten.
  void Start();
  // The observer slot stops and leaves nothing marked.
  void Stop();
  [[nodiscard]] PassResult Run();

  // What the last Run handed to the mixer (tests, statistics).
  MixHandoverResult LastHandover() const { return m_lastHandover; }
  // How many sessions the last Run resolved (tests).
  int LastVisits() const { return m_visits; }

 private:
  CThreadAffinity m_passThread;
  void Resolve();
  void VisitEverySession(bool onlineChanged, bool systemsChanged);
  void VisitMarkedSessions();
  void VisitMarkedSession(int client, std::atomic<std::uint64_t>& word, std::uint64_t self);
  void ResolveSession(CClientSession& session);
  void DistributeConfigurationChanges();

  const SessionEnvironment& m_environment;
  CControlMutex& m_ownControl;
  CControlMutex& m_mixerControl;
  std::atomic<bool>& m_filterChanged;
  CGroupVoiceActivity m_voiceActivity;
  MixHandoverResult m_lastHandover = MixHandoverResult::NothingToHandOver;
  int m_visits = 0;
};

}  // namespace orun
