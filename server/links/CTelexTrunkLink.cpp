/*
 * Turns the client sessions' trunk calls into operations on the trunk requests, the request cycle
 * and the request sender. Requests are keyed by client and remote label, and the trunk number
 * stored in a request is what the sent messages carry. Methods that touch these hold the trunking
 * mutex throughout, so a lookup and the send that follows see the same request.
 * GetRemoteFunctionOfLabel and IsLinkConnected work without the mutex.
 */
#include "server/links/CTelexTrunkLink.h"

#include <mutex>

#include "server/links/CTelexRequestSender.h"
#include "server/links/CTelexTrunking.h"
#include "server/links/ITelexSessions.h"
#include "server/links/RemotePartyLineCoupling.h"

namespace orun {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using Item = tagTrunkAllocationRequestListItem;

}  // namespace

void CTelexTrunkLink::ProcessTalkListenRequest(int client, TalkListenAction action, int labelId) {
  Lock lock(m_trunking.Mutex());
  // The link state is read once here, so the whole request is handled with the same answer.
  m_trunking.Cycle().ProcessTalkListenRequest(client, action, labelId, IsLinkConnected());
}

// The function is filled in even when the result is false, so the caller must test the result
// before using it.
bool CTelexTrunkLink::GetRemoteFunctionOfLabel(int labelId, RemoteFunction& function) {
  const TelexFunction remote = m_sessions.RemoteFunctionOfLabel(labelId);
  function = {remote.matrix, remote.type, remote.index};
  return remote.type != kTelexNoFunctionType;
}

// The item is overwritten even when no request exists; only the return value tells the two cases
// apart.
bool CTelexTrunkLink::FindTrunkRequest(int client, int labelId, TrunkRequestItem& item) {
  Lock lock(m_trunking.Mutex());
  Item found;
  const bool exists = m_trunking.Requests().Find(client, labelId, found);
  item = {found.talk, found.listen, found.state, 0};
  return exists;
}

// Loads the stored request first, because the session's item carries only talk, listen and state.
// Without that, an update would lose other fields such as the trunk number, which SendDialRequest
// needs. The mutex spans both steps, so no other holder can change the request in between.
void CTelexTrunkLink::SetTrunkRequest(int client, int labelId, const TrunkRequestItem& item) {
  Lock lock(m_trunking.Mutex());
  Item stored;
  (void)m_trunking.Requests().Find(client, labelId, stored);
  stored.localIndex = static_cast<std::int16_t>(client);
  stored.remoteLabel = static_cast<std::int16_t>(labelId);
  stored.talk = item.talk;
  stored.listen = item.listen;
  stored.state = item.state;
  m_trunking.Requests().Set(client, labelId, stored);
}

void CTelexTrunkLink::RemoveTrunkRequest(int client, int labelId) {
  Lock lock(m_trunking.Mutex());
  m_trunking.Requests().Remove(client, labelId);
}

// Takes no lock itself; the caller must hold the trunking mutex. The function is turned back into
// its label first, since requests are found by label.
int CTelexTrunkLink::TrunkNumberOf(int client, const RemoteFunction& function) const {
  const int label = m_sessions.LabelOfRemoteFunction(function.functionType, function.matrix, function.functionIndex);
  Item item;
  (void)m_trunking.Requests().Find(client, label, item);
  return item.trunkNumber;
}

void CTelexTrunkLink::SendTrunkAllocationRequest(const RemoteFunction& function, std::uint8_t localKind, int client,
                                                 std::uint8_t talk) {
  Lock lock(m_trunking.Mutex());
  m_sender.SendTrunkAllocationRequest(TrunkNumberOf(client, function), localKind, client, function.matrix,
                                      function.functionType, function.functionIndex, talk != 0, false);
}

// The talk argument plays no part here: the message names just the trunk, the local client and the
// remote function.
void CTelexTrunkLink::SendTrunkDeallocationRequest(const RemoteFunction& function, std::uint8_t localKind, int client,
                                                   std::uint8_t) {
  Lock lock(m_trunking.Mutex());
  m_sender.SendTrunkDeallocationRequest(TrunkNumberOf(client, function), localKind, client, function.matrix,
                                        function.functionType, function.functionIndex);
}

void CTelexTrunkLink::SendBusyNotification(int client, int labelId, int state) {
  Lock lock(m_trunking.Mutex());
  m_trunking.Cycle().SendTelexBusyNotification(client, labelId, state != 0);
}

void CTelexTrunkLink::CheckRemotePartyLine(int client, int labelId, int mode) {
  Lock lock(m_trunking.Mutex());
  // The keep mode becomes 2 and every other mode 3. The orun:: prefix is needed because the plain
  // name would find this member function, which takes other arguments.
  orun::CheckRemotePartyLine(m_trunking.Requests(), client, labelId, mode == kRemotePartyLineKeep ? 2 : 3, false,
                             m_sessions);
}

void CTelexTrunkLink::SendDialRequest(int client, int labelId, const char* digits) {
  Lock lock(m_trunking.Mutex());
  const TelexFunction remote = m_sessions.RemoteFunctionOfLabel(labelId);
  Item item;
  // Trunk number 0 means that no trunk is allocated, so the digits are dropped just as they are
  // without a request.
  if (!m_trunking.Requests().Find(client, labelId, item) || item.trunkNumber == 0) return;
  m_sender.SendDialRequest(client, remote.matrix, remote.type, remote.index, item.trunkNumber, digits);
}

}  // namespace orun
