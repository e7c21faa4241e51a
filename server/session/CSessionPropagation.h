#pragma once
// Carries the changes of one client's resolution sets to the tables and the
// other sessions that mirror them:
//
//   talk destinations      -> talkers table rows; listeners of those rows re-resolve
//   listened party lines   -> listeners table rows
//   direct talk dests      -> the targets' direct-talker sets (+ resolve audio)
//   call-notification tgts -> call notification on/off on the targets
//   interface-act. targets -> interface activation request on/off on the targets
//
// Each step reads the set's "changes" (old XOR new) and the set itself (new).
// Data processing runs them after each resolution; the logout clean-up runs
// them once after emptying every set (EndAll).
//
// Threads: data processing, or the logout under both control mutexes.
namespace orun {

class CClientSession;

class CSessionPropagation {
 public:
  static void TalkDestinations(CClientSession& talker);
  static void ListenedPartyLines(CClientSession& listener);
  static void DirectTalk(CClientSession& talker);
  static void CallNotifications(CClientSession& talker);
  static void InterfaceActivation(CClientSession& talker);
  // Saves each of the five sets as its changes, empties it and propagates.
  static void EndAll(CClientSession& session);
};

}  // namespace orun
