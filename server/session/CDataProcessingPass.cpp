#include "server/session/CDataProcessingPass.h"

#include <bit>

#include "common/records/ClientTypes.h"
#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/ControlMutexes.h"
#include "server/session/DataProcessingBroadcasts.h"
#include "server/session/SessionEnvironment.h"
#include "server/session/VoiceActivityBroadcast.h"

namespace orun {
namespace {
constexpr std::uint32_t kTraceId = TraceCode(kTraceDataProcessing);
constexpr int kSlot = kObserverDataProcessing;
}  // namespace

CDataProcessingPass::CDataProcessingPass(const SessionEnvironment& environment, CControlMutex& ownControl,
                                         CControlMutex& mixerControl, std::atomic<bool>& filterChanged)
    : m_environment(environment), m_ownControl(ownControl), m_mixerControl(mixerControl), m_filterChanged(filterChanged) {}

void CDataProcessingPass::Start() {
  m_passThread.Bind();
  m_voiceActivity.Reset();
  if (m_environment.configuration) (void)m_environment.configuration->ChangeTracker().StartObserver(kSlot);
}

void CDataProcessingPass::Stop() {
  m_passThread.Release();
  if (m_environment.configuration) (void)m_environment.configuration->ChangeTracker().StopObserver(kSlot);
}

PassResult CDataProcessingPass::Run() {
  m_passThread.Check();
  if (!m_environment.configuration || !m_environment.tables || !m_environment.sessions) return PassResult::Done;
  {
    const CControlMutex::CLock control = m_ownControl.AcquireControl();
    if (!control.IsAcquired()) {
      TraceError(kTraceId, "Unable to acquire access to proceed with Data Processing Thread.");
      return PassResult::Skipped;
    }
    Resolve();
  }
  DistributeConfigurationChanges();
  return PassResult::Done;
}

void CDataProcessingPass::Resolve() {
  CConfigurationData& configuration = *m_environment.configuration;
  CSessionTables& tables = *m_environment.tables;
  const bool onlineChanged = tables.OnlineChanged().exchange(0, std::memory_order_acq_rel) != 0;
  const bool systemsChanged = tables.RemoteSystemsChanged().exchange(0, std::memory_order_acq_rel) != 0;
  m_visits = 0;

  {
    // Resolving may change the store (a call notification can add a talk
    // selector), so it holds the edit lock; the mixer's mutex below is taken
    // after it is released.
    const CConfigurationEditLock store(configuration);
    if (onlineChanged || systemsChanged) VisitEverySession(onlineChanged, systemsChanged);
    else VisitMarkedSessions();

    m_voiceActivity.Update(configuration, tables);
    BroadcastVoiceActivityChanges(m_environment);
  }

  m_lastHandover = HandOverMixSets(*m_environment.sessions, tables, m_mixerControl);
  if (m_lastHandover == MixHandoverResult::MixerBusy)
    TraceError(kTraceId, "Data Processing Thread unable to acquire access to proceed with Audio Mix Thread.");
}

void CDataProcessingPass::VisitEverySession(bool onlineChanged, bool systemsChanged) {
  // Every session is visited below; marks raised during the walk stay for
  // the next pass.
  for (auto& word : m_environment.sessions->SessionsToResolve()) word.exchange(0, std::memory_order_acq_rel);
  CConfigurationData& configuration = *m_environment.configuration;
  std::int16_t label = -1;
  while (configuration.GetNextLabel(label, kSystemLocal, 0, kKindClient, false) != -1) {
    LabelIdentity identity;
    if (!configuration.GetLabelIdentity(label, identity)) continue;
    CClientSession* session = m_environment.sessions->Find(identity.number);
    if (!session || !session->IsActive()) continue;
    ResolveSession(*session);
    SendConnectionStates(*session, onlineChanged, systemsChanged);
  }
}

void CDataProcessingPass::VisitMarkedSessions() {
  // In client order, as the label walk goes: a session marked during the
  // walk after the one being resolved (a talk reaching a listener) is
  // resolved in this pass, one before it in the next.
  auto& marks = m_environment.sessions->SessionsToResolve();
  for (std::size_t w = 0; w < marks.size(); ++w) {
    std::atomic<std::uint64_t>& word = marks[w];
    std::uint64_t bits = word.exchange(0, std::memory_order_acq_rel);
    while (bits != 0) {
      const int bit = std::countr_zero(bits);
      bits &= bits - 1;
      const std::uint64_t self = std::uint64_t{1} << bit;
      VisitMarkedSession(static_cast<int>(w) * 64 + bit, word, self);
      const std::uint64_t later = ~((self << 1) - 1);
      if ((word.load(std::memory_order_relaxed) & later) != 0) bits |= word.fetch_and(~later, std::memory_order_acq_rel) & later;
    }
  }
}

void CDataProcessingPass::VisitMarkedSession(int client, std::atomic<std::uint64_t>& word, std::uint64_t self) {
  // Only clients with a local label are resolved, as the label walk does.
  CConfigurationData& configuration = *m_environment.configuration;
  if (configuration.GetLabelId(kSystemLocal, 0, kKindClient, client) == kNoLabel) return;
  CClientSession* session = m_environment.sessions->Find(client);
  if (!session || !session->IsActive()) return;
  ResolveSession(*session);
  // Its own resolution raises flags it has taken already (a listen change
  // asks for the mix): take the mark that left, unless a flag is still up
  // (raised meanwhile by another thread, whose mark then stays).
  if ((word.load(std::memory_order_relaxed) & self) == 0) return;
  word.fetch_and(~self, std::memory_order_acq_rel);
  if (session->IsResolveFlagUp()) word.fetch_or(self, std::memory_order_release);
}

void CDataProcessingPass::ResolveSession(CClientSession& session) {
  ++m_visits;
  session.ResolveTalk();
  session.ResolveListen();
  session.ResolveMix();
}

void CDataProcessingPass::DistributeConfigurationChanges() {
  CConfigurationData& configuration = *m_environment.configuration;
  const CConfigurationReadLock store(configuration);
  CConfigurationChangeTracker& tracker = configuration.ChangeTracker();

  if (tracker.TestAndClear(kSlot, ChangeItem::SomeLabel, 0)) {
    // Every label of every system, in list order: only labels that still
    // exist are sent (a deleted label's mark is never acted on).
    std::int16_t label = -1;
    while (configuration.GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != -1) {
      if (tracker.TestAndClear(kSlot, ChangeItem::Label, label - kFirstLabelId)) SendChangedLabelRecord(m_environment, label);
    }
    // The marks left belong to deleted labels (the walk took every other
    // one): no station keeps one in its
    // state rows, so none is restored at a reconnect (nor a later label
    // that takes the same id).
    CSessionTables& tables = *m_environment.tables;
    for (int index = tracker.TakeNext(kSlot, ChangeItem::Label, 0); index >= 0;
         index = tracker.TakeNext(kSlot, ChangeItem::Label, index + 1)) {
      if (configuration.GetLabelRecord(index + kFirstLabelId) != nullptr) continue;
      tables.TalkStates().ClearLabelFromAllRows(index);
      tables.ListenStates().ClearLabelFromAllRows(index);
    }
  }

  if (tracker.TestAndClear(kSlot, ChangeItem::SomeFixedGroup, 0)) {
    const int highest = configuration.GetHighestLocalNumber(kKindFixedGroup);
    bool anyGroup = false;
    for (int group = 0; group <= highest && group < kMaxFixedGroups; ++group)
      anyGroup = tracker.TestAndClear(kSlot, ChangeItem::FixedGroup, group) || anyGroup;
    if (anyGroup) {
      for (int client = 0; client < kMaxClients; ++client) {
        CClientSession* session = m_environment.sessions->Find(client);
        if (!session || !session->IsAudioActive()) continue;
        session->TalkChanged().store(1, std::memory_order_release);
        session->ListenChanged().store(1, std::memory_order_release);
      }
    }
  }

  if (tracker.TestAndClear(kSlot, ChangeItem::SystemList, 0)) BroadcastSystemList(m_environment);

  if (m_filterChanged.exchange(false, std::memory_order_acq_rel)) BroadcastDebugFilter(m_environment);
}

}  // namespace orun
