#pragma once
// Turns one client's talk and listen requests into the sets the rest of the
// audio path uses, incrementally: each step keeps the previous set as its
// "changes", builds the new one and XORs, so propagation and the mixer see
// only what moved.
//
//   talk requests   --ResolveTalk-->   talk destinations (party lines, clients
//                                      with party-line operation), direct talk
//                                      destinations, call-notification and
//                                      interface-activation targets
//   listen requests --ResolveListen--> heard clients + working gains,
//                                      listened party lines
//   heard, direct talkers, forced listens, remote party-line coupling,
//   blocked listens --ResolveMix-->    mix set + mixer gains and shifts
//
// Only labels of the local system 0 are resolved (remote ones belong to the
// trunk links); a request whose label has gone is skipped. A client label
// with the party-line-operation flag (APPEND_DESCRIPTION_TO_MEMBER_SELECTOR_
// NAME) acts as a party line: its row in the talkers and listeners tables is
// the client's index.
//
// Threads: data-processing thread only (the sets it writes are read by
// others without a lock); nothing here allocates on a quiet pass.
namespace orun {

class CClientSession;

class CSessionResolver {
 public:
  static void ResolveTalk(CClientSession& session);
  static void ResolveListen(CClientSession& session);
  static void ResolveMix(CClientSession& session);
};

}  // namespace orun
