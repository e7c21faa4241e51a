/*
 * Carries the differences in one session's resolution sets to the shared talkers and listeners
 * tables and to the sessions that were gained or lost. Each step walks a change set and looks up
 * the same bit in the current set, so a single pass handles both additions and removals. Both sets
 * must therefore be final before a step runs: the resolver gets there by XORing old with new, the
 * logout path by moving each set into its changes.
 */
#include "server/session/CSessionPropagation.h"

#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"

namespace orun {
namespace {

// Calls fn(index, nowSet) for every bit in changes.
template <typename Fn>
void ForEachChange(CBitSet& changes, const CBitSet& now, Fn fn) {
  // The search moves position to the bit it found, so fn can use it as the index; kNone both
  // starts the walk and marks its end.
  std::uint16_t position = CBitSet::kNone;
  while (changes.FindNextSetBit(position) != CBitSet::kNone) fn(static_cast<int>(position), now.TestBit(position));
}

// Against an empty new set, old XOR new is the old set itself, so a copy is enough. Old {3, 7}
// gives changes {3, 7}, and both bits are then reported as off.
void EmptyIntoChanges(CBitSet& set, CBitSet& changes) {
  changes.CopyFrom(set);
  set.SetAll(false);
}

CClientSession* SessionOf(const CClientSession& session, int client) {
  CClientSessionTable* sessions = session.Environment().sessions;
  return sessions ? sessions->Find(client) : nullptr;
}

}  // namespace

void CSessionPropagation::TalkDestinations(CClientSession& talker) {
  CSessionResolutionSets& sets = talker.Resolution();
  CSessionTables& tables = *talker.Environment().tables;
  const auto self = static_cast<std::uint16_t>(talker.ClientIndex());
  ForEachChange(sets.talkDestinationChanges, sets.talkDestinations, [&](int row, bool now) {
    CBitSet* talkers = tables.Talkers().Row(row);
    if (talkers) talkers->SetBitValue(self, now);
    CBitSet* listeners = tables.Listeners().Row(row);
    if (!listeners) return;
    // Passing the row as both arguments turns this into a plain walk over its set bits.
    ForEachChange(*listeners, *listeners, [&](int client, bool) {
      CClientSession* listener = SessionOf(talker, client);
      // The talkers bit is written before this release store, and ResolveListen takes the flag
      // with an acquire exchange, so the listener's next pass sees the updated row.
      if (listener && listener->IsActive()) listener->ListenChanged().store(1, std::memory_order_release);
    });
  });
}

void CSessionPropagation::ListenedPartyLines(CClientSession& listener) {
  CSessionResolutionSets& sets = listener.Resolution();
  CSessionTables& tables = *listener.Environment().tables;
  const auto self = static_cast<std::uint16_t>(listener.ClientIndex());
  ForEachChange(sets.listenedPartyLineChanges, sets.listenedPartyLines, [&](int row, bool now) {
    if (CBitSet* listeners = tables.Listeners().Row(row)) listeners->SetBitValue(self, now);
  });
}

void CSessionPropagation::DirectTalk(CClientSession& talker) {
  CSessionResolutionSets& sets = talker.Resolution();
  const auto self = static_cast<std::uint16_t>(talker.ClientIndex());
  ForEachChange(sets.directTalkChanges, sets.directTalkDestinations, [&](int client, bool now) {
    CClientSession* target = SessionOf(talker, client);
    if (!target) return;
    target->Resolution().directTalkers.SetBitValue(self, now);
    // ResolveMix reads directTalkers but runs only when this flag is up, so the target would
    // otherwise keep its old mix.
    target->ResolveAudio().store(1, std::memory_order_release);
  });
}

void CSessionPropagation::CallNotifications(CClientSession& talker) {
  CSessionResolutionSets& sets = talker.Resolution();
  const int labelId = talker.LabelId();
  ForEachChange(sets.callNotificationChanges, sets.callNotificationTargets, [&](int client, bool now) {
    if (CClientSession* target = SessionOf(talker, client)) target->SendCallNotification(labelId, now);
  });
}

void CSessionPropagation::InterfaceActivation(CClientSession& talker) {
  CSessionResolutionSets& sets = talker.Resolution();
  const int labelId = talker.LabelId();
  ForEachChange(sets.interfaceActivationChanges, sets.interfaceActivationTargets, [&](int client, bool now) {
    if (CClientSession* target = SessionOf(talker, client)) target->SetInterfaceActivationRequest(labelId, now);
  });
}

void CSessionPropagation::EndAll(CClientSession& session) {
  CSessionResolutionSets& sets = session.Resolution();
  EmptyIntoChanges(sets.talkDestinations, sets.talkDestinationChanges);
  EmptyIntoChanges(sets.listenedPartyLines, sets.listenedPartyLineChanges);
  EmptyIntoChanges(sets.directTalkDestinations, sets.directTalkChanges);
  EmptyIntoChanges(sets.callNotificationTargets, sets.callNotificationChanges);
  EmptyIntoChanges(sets.interfaceActivationTargets, sets.interfaceActivationChanges);
  TalkDestinations(session);
  ListenedPartyLines(session);
  DirectTalk(session);
  CallNotifications(session);
  InterfaceActivation(session);
}

}  // namespace orun
