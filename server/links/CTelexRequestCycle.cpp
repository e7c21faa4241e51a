/*
 * Keeps the list of trunk requests between local functions and remote labels in step with talk and
 * listen actions and with the trunk side's answers. ProcessTalkListenRequest creates, changes or
 * removes an entry and sends the matching request; SetTrunkAllocation, SetBusy and ValidateRequest
 * then look that entry up by local index and remote label. An entry's state moves between
 * requested, allocated and busy, and its talk and listen flags tell which directions are still
 * wanted. The bulk methods walk the same list to resend, mark busy or release what it holds.
 */
#include "server/links/CTelexRequestCycle.h"

#include "common/log/Trace.h"
#include "common/records/ConfigurationLimits.h"
#include "server/links/CTelexTrunkTable.h"
#include "server/links/CTrunkAllocationRequestList.h"
#include "server/links/ITelexRequestSender.h"
#include "server/links/ITelexSessions.h"
#include "server/links/RemotePartyLineCoupling.h"

namespace orun {
namespace {

using Item = tagTrunkAllocationRequestListItem;
const std::uint32_t kTraceCodeTrunking = TraceCode(kTraceTelexTrunking);

}  // namespace

// Values from kFirstLabelId up are label ids already and pass through unchanged; lower ones are
// local indices that the sessions object maps to a label. Callers can therefore pass either kind.
int CTelexRequestCycle::LocalLabel(int local) const {
  return local >= kFirstLabelId ? local : m_sessions.LocalLabel(0, local);
}

// The status goes out with local exactly as the caller gave it; the conversion through LocalLabel
// serves the trace text only.
void CTelexRequestCycle::SendTelexBusyNotification(int local, int remoteLabel, bool on) {
  TraceInfo(kTraceCodeTrunking, "Sending Busy Notification ... Local Client '%s' -> Telex Label '%s', State: %s",
            m_sessions.LabelName(LocalLabel(local)).c_str(), m_sessions.LabelName(remoteLabel).c_str(), on ? "On" : "Off");
  m_sessions.SendSelectorStatus(local, remoteLabel, on);
}

// An on action merges one direction into the stored entry, and an off action takes one out. The
// entry is keyed by local as passed in, while trunk lookup and the function sent to the far end
// use the label derived from it.
void CTelexRequestCycle::ProcessTalkListenRequest(int local, TalkListenAction action, int remoteLabel, bool online) {
  const TelexFunction remote = m_sessions.RemoteFunctionOfLabel(remoteLabel);
  const int localLabel = LocalLabel(local);
  const TelexFunction localFunction = m_sessions.RemoteFunctionOfLabel(localLabel);
  const bool talk = IsTalkAction(action);
  Item item;
  if (IsOnAction(action)) {
    // The result is ignored because a missing entry just means a new request, which starts from
    // the default Item. With listen already stored as 1, a talk action yields talk 1 and listen 1,
    // and the single request below carries both.
    m_list.Find(local, remoteLabel, item);
    (talk ? item.talk : item.listen) = 1;
    if (online) {
      int trunk = 0;
      // Trunk number 0 means the entry names no trunk yet, so one already assigned to this label
      // pair is reused rather than requesting without a number.
      if (item.trunkNumber == 0 && m_trunks.FindTrunkByAssignment(localLabel, remoteLabel, trunk)) {
        TraceInfo(kTraceCodeTrunking,
                  "[Telex Trunking] Found Existing Allocation ... Local Label Index: %d, Remote Label ID: %d, Trunk "
                  "Number: %d",
                  local, remoteLabel, trunk);
        item.trunkNumber = static_cast<std::uint16_t>(trunk);
      }
      m_sender.SendTrunkAllocationRequest(item.trunkNumber, localFunction.type, localFunction.index, remote.matrix,
                                          remote.type, remote.index, item.talk, item.listen);
      item.state = kTrunkRequestRequested;
    } else {
      item.state = kTrunkRequestBusy;
      SendTelexBusyNotification(local, remoteLabel, false);
    }
    // Stored before the party line check, which receives the list and so finds the new direction
    // in it.
    m_list.Set(local, remoteLabel, item);
    CheckRemotePartyLine(m_list, local, remoteLabel, talk ? 1 : 2, true, m_sessions);
    return;
  }
  if (!m_list.Find(local, remoteLabel, item)) {
    TraceError(kTraceCodeTrunking,
               "[Telex Trunking] ERROR: Unable to Find Trunk Allocation Request Item for deallocation ... Local Label "
               "Index: %d, Remote Label ID: %d, ",
               local, remoteLabel);
    return;
  }
  (talk ? item.talk : item.listen) = 0;
  // While offline nothing is sent, but the list is still updated below, so a later
  // ResendAllocationRequests carries the reduced flags.
  if (online) {
    if (item.state == kTrunkRequestBusy)
      m_sender.SendTrunkDeallocationRequest(item.trunkNumber, localFunction.type, localFunction.index, remote.matrix,
                                            remote.type, remote.index);
    else
      m_sender.SendTrunkAllocationRequest(item.trunkNumber, localFunction.type, localFunction.index, remote.matrix,
                                          remote.type, remote.index, item.talk, item.listen);
  }
  if (item.state == kTrunkRequestBusy) SendTelexBusyNotification(local, remoteLabel, false);
  // The entry lives as long as one direction is wanted. From talk 1 and listen 1, a talk off
  // leaves 0 and 1, checks with mask 1 and stores the entry; a following listen off leaves 0 and
  // 0, checks with mask 3 for both directions and removes it. Either way the check runs while the
  // list still holds the entry as it was before this action.
  if (item.talk || item.listen) {
    CheckRemotePartyLine(m_list, local, remoteLabel, talk ? 1 : 2, false, m_sessions);
    m_list.Set(local, remoteLabel, item);
  } else {
    CheckRemotePartyLine(m_list, local, remoteLabel, 3, false, m_sessions);
    m_list.Remove(local, remoteLabel);
  }
}

// Applies an allocation to the matching request and to the trunk's own assignment. An undefined
// port changes neither.
void CTelexRequestCycle::SetTrunkAllocation(int port, int i, int localType, int localIndex, int j, int matrix,
                                            int remoteType, int remoteIndex) {
  CTelexTrunkInfo* trunk = m_trunks.Find(port);
  if (trunk == nullptr) {
    TraceError(kTraceCodeTrunking, "***ERROR*** Trunk Allocation - Allocation for undefined trunk '%d'", port);
    return;
  }
  const int remote = m_sessions.LabelOfRemoteFunction(remoteType, matrix, remoteIndex);
  Item item;
  if (m_list.Find(localIndex, remote, item)) {
    // The busy indication must be taken down here, since the state that records it is overwritten
    // a few lines on.
    if (item.state == kTrunkRequestBusy) SendTelexBusyNotification(localIndex, remote, false);
    item.portIndex = static_cast<std::int16_t>(port);
    item.trunkNumber = static_cast<std::uint16_t>(trunk->TrunkNumber());
    item.state = kTrunkRequestAllocated;
    m_list.Set(localIndex, remote, item);
    // The mask is 1 for talk plus 2 for listen, so an entry wanting both passes 3.
    CheckRemotePartyLine(m_list, localIndex, remote, (item.talk ? 1 : 0) + (item.listen ? 2 : 0), true, m_sessions);
  } else {
    TraceWarning(kTraceCodeTrunking,
                 "Trunk Allocation - Failed to Find Allocation Request Item ... Local Client '%s' -> Telex Label '%s'",
                 m_sessions.LabelName(LocalLabel(localIndex)).c_str(), m_sessions.LabelName(remote).c_str());
  }
  // Recorded even when no request matched, so the trunk table follows the allocation and
  // FindTrunkByAssignment can draw on it later.
  trunk->SetAssignment(i, localType, localIndex, j, remote);
}

// Shared by SetNoTrunksAvailable and KillBusyTally. A negative label or a pair without an entry is
// ignored silently, so no notification goes out for a request that is not held.
void CTelexRequestCycle::SetBusy(int localIndex, int matrix, int remoteType, int remoteIndex, bool busy) {
  const int remote = m_sessions.LabelOfRemoteFunction(remoteType, matrix, remoteIndex);
  Item item;
  if (remote < 0 || !m_list.Find(localIndex, remote, item)) return;
  // Clearing busy sets the state to allocated whatever it was before; the trunk number and port in
  // the entry stay untouched.
  item.state = busy ? kTrunkRequestBusy : kTrunkRequestAllocated;
  m_list.Set(localIndex, remote, item);
  SendTelexBusyNotification(localIndex, remote, busy);
}

void CTelexRequestCycle::SetNoTrunksAvailable(int localIndex, int matrix, int remoteType, int remoteIndex) {
  SetBusy(localIndex, matrix, remoteType, remoteIndex, true);
}

void CTelexRequestCycle::KillBusyTally(int localIndex, int matrix, int remoteType, int remoteIndex) {
  SetBusy(localIndex, matrix, remoteType, remoteIndex, false);
}

// Sends each entry again with its current flags and trunk number, whatever its state, and leaves
// the list unchanged.
void CTelexRequestCycle::ResendAllocationRequests() {
  Item item;
  // The cursor starts at -1, before the first entry, and GetNext advances it, which is why the
  // loop has no step expression.
  for (int at = -1; m_list.GetNext(at, item);) {
    const TelexFunction local = m_sessions.RemoteFunctionOfLabel(LocalLabel(item.localIndex));
    const TelexFunction remote = m_sessions.RemoteFunctionOfLabel(item.remoteLabel);
    m_sender.SendTrunkAllocationRequest(item.trunkNumber, local.type, local.index, remote.matrix, remote.type,
                                        remote.index, item.talk, item.listen);
  }
}

// The request list decides the answer: a pair still listed is confirmed by sending its allocation
// request again, and one that is not listed is answered with a deallocation request.
void CTelexRequestCycle::ValidateRequest(int port, int localType, int localIndex, int matrix, int remoteType,
                                         int remoteIndex) {
  const int remote = m_sessions.LabelOfRemoteFunction(remoteType, matrix, remoteIndex);
  // The trace format supplies the outer quotes, so the text holds only the inner ones: labels A
  // and B print as 'A' -> Telex Label 'B'.
  const std::string names =
      m_sessions.LabelName(LocalLabel(localIndex)) + "' -> Telex Label '" + m_sessions.LabelName(remote);
  Item item;
  if (remote >= 0 && m_list.Find(localIndex, remote, item)) {
    m_sender.SendTrunkAllocationRequest(item.trunkNumber, localType, localIndex, matrix, remoteType, remoteIndex,
                                        item.talk, item.listen);
    TraceInfo(kTraceCodeTrunking,
              "Trunk Validation Request - Allocation Request Valid - Re-sending Allocation Request ... Local Client '%s'",
              names.c_str());
    return;
  }
  const CTelexTrunkInfo* trunk = m_trunks.Find(port);
  // An unknown port still gets an answer, with trunk number 0 in place of a real one.
  m_sender.SendTrunkDeallocationRequest(trunk ? trunk->TrunkNumber() : 0, localType, localIndex, matrix, remoteType,
                                        remoteIndex);
  TraceInfo(kTraceCodeTrunking,
            "Trunk Validation Request - Allocation Request Invalid - Sending Deallocation Request ... Local Client '%s'",
            names.c_str());
}

// Entries stay listed with their flags and trunk numbers, so ResendAllocationRequests can ask for
// them again. Until the state changes, an off action on such an entry takes the busy branch and
// sends a deallocation request.
void CTelexRequestCycle::SetAllRequestsBusy() {
  Item item;
  for (int at = -1; m_list.GetNext(at, item);) {
    SendTelexBusyNotification(item.localIndex, item.remoteLabel, true);
    item.state = kTrunkRequestBusy;
    m_list.Set(item.localIndex, item.remoteLabel, item);
  }
}

// Asks for a remote talk release for each entry, then runs one party line check for both
// directions with -1 in place of a specific pair, and finally clears the ports in use. The loop
// only reads entries; it does not remove them.
void CTelexRequestCycle::ReleaseAllRemoteSelectors() {
  Item item;
  for (int at = -1; m_list.GetNext(at, item);) {
    TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Sending Release Remote Selector Request to '%s' for Selector '%s'",
              m_sessions.LabelName(LocalLabel(item.localIndex)).c_str(), m_sessions.LabelName(item.remoteLabel).c_str());
    m_sessions.SendReleaseRemoteTalk(item.localIndex, item.remoteLabel);
  }
  CheckRemotePartyLine(m_list, -1, -1, 3, false, m_sessions);
  m_trunks.ClearPortsInUse();
}

}  // namespace orun
