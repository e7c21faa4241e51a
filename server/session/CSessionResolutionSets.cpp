/*
 * Sizes the bit sets of one session's resolution state and empties them for a new connection.
 */
#include "server/session/CSessionResolutionSets.h"

#include "common/records/ConfigurationLimits.h"
#include "server/session/CSessionTables.h"

namespace orun {

// A set and its change set need the same size, because one is copied into and XORed with the
// other. The size follows what a bit stands for: a talkers or listeners table row, a client index,
// or a label index.
CSessionResolutionSets::CSessionResolutionSets()
    : mixSetChanges(kMaxClients),
      talkDestinations(kTalkerRows),
      talkDestinationChanges(kTalkerRows),
      listenedPartyLines(kTalkerRows),
      listenedPartyLineChanges(kTalkerRows),
      callNotificationTargets(kMaxClients),
      callNotificationChanges(kMaxClients),
      interfaceActivationTargets(kMaxClients),
      interfaceActivationChanges(kMaxClients),
      directTalkDestinations(kMaxClients),
      directTalkChanges(kMaxClients),
      heardClients(kMaxClients),
      heardClientChanges(kMaxClients),
      directTalkers(kMaxClients),
      remotePartyLineCoupling(kMaxClients),
      interfaceActivationRequesters(kMaxLabels) {}

void CSessionResolutionSets::Clear() {
  // The list holds addresses so that the loop empties the members themselves and not copies of
  // them.
  for (CBitSet* set : {&mixSetChanges, &talkDestinations, &talkDestinationChanges, &listenedPartyLines,
                       &listenedPartyLineChanges, &callNotificationTargets, &callNotificationChanges,
                       &interfaceActivationTargets, &interfaceActivationChanges, &directTalkDestinations,
                       &directTalkChanges, &heardClients, &heardClientChanges, &remotePartyLineCoupling,
                       &interfaceActivationRequesters}) {
    set->SetAll(false);
  }
}

}  // namespace orun
