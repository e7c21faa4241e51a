#pragma once
// The life of a local client's request for a remote function: a talk or
// listen on asks the Trunk Master for a trunk (or, off-line, keeps the
// request busy), its answers move the request between requested, busy and
// allocated, and the last talk or listen off gives the trunk back.
//
// Threads: under the trunking lock (client and SIP threads, the task
// thread, the trunking thread); it only queues messages.
#include "server/session/TalkListenAction.h"

namespace orun {

class CTrunkAllocationRequestList;
class CTelexTrunkTable;
class ITelexSessions;
class ITelexRequestSender;

class CTelexRequestCycle {
 public:
  CTelexRequestCycle(CTrunkAllocationRequestList& list, CTelexTrunkTable& trunks, ITelexSessions& sessions,
                     ITelexRequestSender& sender)
      : m_list(list), m_trunks(trunks), m_sessions(sessions), m_sender(sender) {}

  // local: a client index, or a local label id (10000 and up).
  void ProcessTalkListenRequest(int local, TalkListenAction action, int remoteLabel, bool online);
  void SendTelexBusyNotification(int local, int remoteLabel, bool on);
  // One local and remote pair of an allocation message: the request it
  // answers is allocated, and the trunk's slots i and j take the pair.
  void SetTrunkAllocation(int port, int i, int localType, int localIndex, int j, int matrix, int remoteType,
                          int remoteIndex);
  void SetNoTrunksAvailable(int localIndex, int matrix, int remoteType, int remoteIndex);
  void KillBusyTally(int localIndex, int matrix, int remoteType, int remoteIndex);
  void ResendAllocationRequests();
  void ValidateRequest(int port, int localType, int localIndex, int matrix, int remoteType, int remoteIndex);
  // The link went down while on-line: every request busy.
  void SetAllRequestsBusy();
  // The link stayed down: every client asked to release its remote selectors.
  void ReleaseAllRemoteSelectors();

 private:
  int LocalLabel(int local) const;
  void SetBusy(int localIndex, int matrix, int remoteType, int remoteIndex, bool busy);

  CTrunkAllocationRequestList& m_list;
  CTelexTrunkTable& m_trunks;
  ITelexSessions& m_sessions;
  ITelexRequestSender& m_sender;
};

}  // namespace orun
