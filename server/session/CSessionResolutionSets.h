#pragma once
// What data processing derives from one client's requests. A "changes" set
// holds the XOR of a set's previous and new content, so propagation touches
// only what moved.
//
// Rows of the 1,050-bit sets: 0..999 clients, 1000..1049 party lines.
//
// Threads: written by data processing (and by the logout clean-up, which
// holds both control mutexes); other threads read without a lock.
#include "common/base/CBitSet.h"

namespace orun {

struct CSessionResolutionSets {
  CSessionResolutionSets();

  // Empties every set (a session prepared for a connection).
  void Clear();

  CBitSet mixSetChanges;
  CBitSet talkDestinations;              // 1,050: clients and party lines hearing this client by party-line rules
  CBitSet talkDestinationChanges;
  CBitSet listenedPartyLines;            // 1,050
  CBitSet listenedPartyLineChanges;
  CBitSet callNotificationTargets;       // 1,000
  CBitSet callNotificationChanges;
  CBitSet interfaceActivationTargets;    // 1,000
  CBitSet interfaceActivationChanges;
  CBitSet directTalkDestinations;        // 1,000
  CBitSet directTalkChanges;
  CBitSet heardClients;                  // 1,000
  CBitSet heardClientChanges;
  CBitSet directTalkers;                 // 1,000: clients talking directly to this one
  CBitSet remotePartyLineCoupling;       // 1,000
  // 20,000, by label index: a requester is named by its label, and label
  // ids are not client indexes, so every label must fit.
  CBitSet interfaceActivationRequesters;
};

}  // namespace orun
