/*
 * Turns one client's key actions into request bits, state-table rows and activity lines.
 * SetTalkListen checks the label and then splits: local labels go through SetLocal and
 * ApplyChanges, remote ones to their trunk link and then through SetRemote. Requests are also
 * ended in bulk, by DeactivateAll and, at logout, by EndRemoteRequests; both walk the remote sets,
 * and the remote listens they release leave through DropRemoteListen. The sets are indexed by
 * label id less kFirstLabelId, while the links take the full id or a Delec layer and key.
 */
#include "server/session/CTalkListenRequests.h"

#include "common/log/ActivityLog.h"
#include "common/records/ConfigurationLimits.h"
#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/session/CSelectorActivation.h"
#include "server/session/CSessionTables.h"
#include "server/session/ISessionLinks.h"

namespace orun {
namespace {

constexpr int kDelecKeysPerLayer = 50;

// Calls fn(bit) for every set bit; fn may clear the bit it is given.
template <typename Fn>
void ForEachSetBit(CBitSet& set, Fn fn) {
  // kNone both starts the search and marks its end; FindNextSetBit moves position on, so a bit
  // that fn clears behind it does not disturb the walk.
  std::uint16_t position = CBitSet::kNone;
  while (set.FindNextSetBit(position) != CBitSet::kNone) fn(static_cast<int>(position));
}


}  // namespace

// The environment is kept by reference and must outlive this object; its links, tables and
// configuration are looked up again at each use.
CTalkListenRequests::CTalkListenRequests(int clientIndex, const SessionEnvironment& environment)
    : m_client(clientIndex),
      m_environment(environment),
      m_talkRequests(kMaxLabels),
      m_talkChanges(kMaxLabels),
      m_listenRequests(kMaxLabels),
      m_listenChanges(kMaxLabels),
      m_remoteTalks(kMaxLabels),
      m_remoteListens(kMaxLabels) {}

bool CTalkListenRequests::SetTalkListen(TalkListenAction action, int labelId) {
  CConfigurationData* configuration = m_environment.configuration;
  // The order matters: the configuration pointer and the id range are tested before GetLabelRecord
  // is called with them.
  if (action < kTalkOn || action > kListenOff || !configuration || !IsLabelIdInRange(labelId) ||
      !configuration->GetLabelRecord(labelId)) {
    TraceWarning(TraceCode(kTraceClientState, static_cast<std::uint32_t>(m_client)),
                 "[%d]: Ignoring talk/listen request (Action: %d, Label ID: %d): no such label", m_client,
                 static_cast<int>(action),                 labelId);
    return false;
  }
  // Sets and state rows count labels from 0: id 10005 is bit 5.
  const int labelIndex = labelId - kFirstLabelId;
  if (configuration->IsLocalLabel(labelId)) {
    SetLocal(action, labelIndex);
    return true;
  }
  const int category = LabelCategory(labelId);
  if (category == kSystemRts) {
    m_environment.telex->ProcessTalkListenRequest(m_client, action, labelId);
  } else if (category == kSystemDelec) {
    m_environment.delec->SetTalkListen(m_client, action, labelId);
  } else {
    TraceWarning(TraceCode(kTraceClientState, static_cast<std::uint32_t>(m_client)),
                 "[%d]: Ignoring talk/listen request (Action: %d, Label ID: %d): label of no reachable system",
                 m_client, static_cast<int>(action), labelId);
    return false;
  }
  // The link has been asked even if the remote bit already has the wanted value; repeats are
  // filtered out only here, for the set, the row and the activity line.
  SetRemote(action, labelId, labelIndex);
  return true;
}

void CTalkListenRequests::SetLocal(TalkListenAction action, int labelIndex) {
  // The change sets first take the old requests and are then XORed with the new ones. With talks
  // {5} and talk on for 7, the copy {5} against {5, 7} leaves {7}, so only label 7 is applied. A
  // repeated request leaves an empty set: no row, line or flag. The kind not acted on always comes
  // out empty, which also drops what its previous action had left there.
  m_talkChanges.CopyFrom(m_talkRequests);
  m_listenChanges.CopyFrom(m_listenRequests);
  CBitSet& requests = IsTalkAction(action) ? m_talkRequests : m_listenRequests;
  requests.SetBitValue(static_cast<std::uint16_t>(labelIndex), IsOnAction(action));
  m_talkChanges.XorWith(m_talkRequests);
  m_listenChanges.XorWith(m_listenRequests);
  ApplyChanges(m_talkChanges, m_talkRequests, true);
  ApplyChanges(m_listenChanges, m_listenRequests, false);
}

// Brings the state row in line with the requests for the changed labels only. The change set
// itself is left filled; the next SetLocal overwrites it.
void CTalkListenRequests::ApplyChanges(CBitSet& changes, CBitSet& requests, bool talk) {
  if (changes.IsEmpty()) return;
  CSelectorStateTable& states = talk ? m_environment.tables->TalkStates() : m_environment.tables->ListenStates();
  ForEachSetBit(changes, [&](int labelIndex) {
    const bool on = requests.TestBit(static_cast<std::uint16_t>(labelIndex));
    if (on) states.SetLabel(m_client, labelIndex);
    else states.ClearLabel(m_client, labelIndex);
    LogChange(talk, on, labelIndex);
  });
  (talk ? m_talkChanged : m_listenChanged).store(1, std::memory_order_release);
}

void CTalkListenRequests::SetRemote(TalkListenAction action, int labelId, int labelIndex) {
  (void)labelId;
  const bool talk = IsTalkAction(action);
  const bool on = IsOnAction(action);
  CBitSet& remote = talk ? m_remoteTalks : m_remoteListens;
  const auto bit = static_cast<std::uint16_t>(labelIndex);
  if (remote.TestBit(bit) == on) return;  // nothing changes: no line, no flag
  // Must be read before the bit is written, because the flag below goes up only when the remote
  // talks step between none and some. With {3} set, adding 8 raises nothing; removing 3 and then 8
  // raises it once, at 8. Remote listens raise no flag here.
  const bool wasEmpty = remote.IsEmpty();
  remote.SetBitValue(bit, on);
  CSelectorStateTable& states = talk ? m_environment.tables->TalkStates() : m_environment.tables->ListenStates();
  if (on) states.SetLabel(m_client, labelIndex);
  else states.ClearLabel(m_client, labelIndex);
  LogChange(talk, on, labelIndex);
  // The talk resolution only cares whether any remote talk exists.
  if (talk && (on ? wasEmpty : remote.IsEmpty())) m_talkChanged.store(1, std::memory_order_release);
}

// Local labels go through SetLocal one at a time, so each gets its own row update and activity
// line. No label record is required on this way, unlike in SetTalkListen, so a request whose label
// has since been deleted is cleared too. Each call clears the bit that the walk has just handed
// over.
void CTalkListenRequests::DeactivateAll(int flags) {
  if (flags & kSelectTalks) {
    ForEachSetBit(m_talkRequests, [&](int index) { SetLocal(kTalkOff, index); });
    ForEachSetBit(m_remoteTalks, [&](int index) { DeactivateRemoteTalk(index + kFirstLabelId); });
  }
  if (flags & kSelectListens) {
    ForEachSetBit(m_listenRequests, [&](int index) { SetLocal(kListenOff, index); });
    ForEachSetBit(m_remoteListens, [&](int index) { DeactivateRemoteListen(index + kFirstLabelId); });
  }
}

// A label whose identity can no longer be read reaches neither link, yet SetRemote still clears
// its bit and state row, so no talk is left behind for it.
void CTalkListenRequests::DeactivateRemoteTalk(int labelId) {
  int layer = 0;
  int key = 0;
  if (LabelCategory(labelId) == kSystemRts) m_environment.telex->ProcessTalkListenRequest(m_client, kTalkOff, labelId);
  else if (DelecKey(labelId, layer, key)) m_environment.delec->DeactivateTalk(m_client, layer, key);
  SetRemote(kTalkOff, labelId, labelId - kFirstLabelId);
}

void CTalkListenRequests::DeactivateRemoteListen(int labelId) {
  int layer = 0;
  int key = 0;
  if (LabelCategory(labelId) == kSystemRts) {
    // ReleaseTelexListen drops the listen itself, hence the return before the drop below.
    ReleaseTelexListen(labelId);
    return;
  }
  if (DelecKey(labelId, layer, key)) m_environment.delec->DeactivateListen(m_client, layer, key);
  DropRemoteListen(labelId - kFirstLabelId);
}

// Raises no changed flag and writes no activity line.
void CTalkListenRequests::ClearLocalRequests() {
  m_talkRequests.SetAll(false);
  m_talkChanges.SetAll(false);
  m_listenRequests.SetAll(false);
  m_listenChanges.SetAll(false);
}

void CTalkListenRequests::EndRemoteRequests() {
  ForEachSetBit(m_remoteTalks, [&](int index) {
    const int labelId = index + kFirstLabelId;
    if (!SetTalkListen(kTalkOff, labelId)) SetRemote(kTalkOff, labelId, index);  // a label deleted meanwhile
  });
  CConfigurationData* configuration = m_environment.configuration;
  ForEachSetBit(m_remoteListens, [&](int index) {
    const int labelId = index + kFirstLabelId;
    int layer = 0;
    int key = 0;
    // A label in the remote set that the configuration now counts as local has no link to release.
    // Its local request is cleared and the listen flag raised, then the drop at the end of the
    // loop body removes the remote bit and the state row.
    if (configuration && configuration->IsLocalLabel(labelId)) {
      m_listenRequests.ClearBit(static_cast<std::uint16_t>(index));
      m_listenChanged.store(1, std::memory_order_release);
    } else if (LabelCategory(labelId) == kSystemRts) {
      ReleaseTelexListen(labelId);
      return;
    } else if (DelecKey(labelId, layer, key)) {
      TraceInfo(TraceCode(kTraceClientState, static_cast<std::uint32_t>(m_client)),
                "[%d]: Deactivating Listen ... Layer: %d, Key: %d", m_client, layer, key);
      // Logout ends a Delec listen with ReleaseListen, where DeactivateRemoteListen uses
      // DeactivateListen.
      m_environment.delec->ReleaseListen(m_client, layer, key);
    }
    DropRemoteListen(index);
  });
}

// Takes the listen out of the client's trunk request, which may carry a talk for the same label as
// well. The trunk messages need a connected link, but the bookkeeping goes on without one. Even
// when no request item is found, which is traced as an error, the remote bit and the state row are
// still cleared at the end.
void CTalkListenRequests::ReleaseTelexListen(int labelId) {
  ITelexTrunkLink& telex = *m_environment.telex;
  CConfigurationData* configuration = m_environment.configuration;
  RemoteFunction function;
  telex.GetRemoteFunctionOfLabel(labelId, function);
  LabelIdentity own;
  std::uint8_t localKind = kLocalKindOther;
  // The client's own identity is looked up by its index; without one, or with another kind,
  // localKind stays kLocalKindOther.
  if (configuration && configuration->GetLabelIdentity(m_client, own)) {
    if (own.kind == kKindClient) localKind = kLocalKindClient;
    else if (own.kind == kKindPartyLine) localKind = kLocalKindPartyLine;
  }
  TrunkRequestItem item;
  if (!telex.FindTrunkRequest(m_client, labelId, item)) {
    TraceError(TraceCode(kTraceTelexTrunking),
               "[Telex Trunking] ERROR: Unable to Find Trunk Allocation Request Item for deallocation ... Local Label "
               "Index: %d, Remote Label ID: %d, ",
               m_client, labelId);
  } else {
    // This changes the copy only. It is written back by SetTrunkRequest if a talk remains (talk
    // 1); otherwise the whole item is removed and the copy is dropped.
    item.listen = 0;
    if (telex.IsLinkConnected()) {
      if (item.state == kTrunkStateBusy) telex.SendTrunkDeallocationRequest(function, localKind, m_client, item.talk);
      else telex.SendTrunkAllocationRequest(function, localKind, m_client, item.talk);
    }
    if (item.state == kTrunkStateBusy) telex.SendBusyNotification(m_client, labelId, 0);
    if (item.talk == 1) {
      telex.CheckRemotePartyLine(m_client, labelId, kRemotePartyLineKeep);
      telex.SetTrunkRequest(m_client, labelId, item);
    } else {
      telex.CheckRemotePartyLine(m_client, labelId, kRemotePartyLineRemove);
      telex.RemoveTrunkRequest(m_client, labelId);
    }
  }
  // The method is public, so the id is checked before it is turned into a bit index.
  if (IsLabelIdInRange(labelId)) DropRemoteListen(labelId - kFirstLabelId);
}

// Clears the state row whether or not the bit was set; only the activity line depends on a real
// change. No flag is raised.
void CTalkListenRequests::DropRemoteListen(int labelIndex) {
  const auto bit = static_cast<std::uint16_t>(labelIndex);
  const bool wasSet = m_remoteListens.TestBit(bit);
  m_remoteListens.ClearBit(bit);
  m_environment.tables->ListenStates().ClearLabel(m_client, labelIndex);
  if (wasSet) LogChange(false, false, labelIndex);
}

void CTalkListenRequests::LogChange(bool talk, bool on, int labelIndex) const {
  CConfigurationData* configuration = m_environment.configuration;
  if (!configuration) return;
  const std::string client = configuration->GetLabelText(m_client, 0, true);
  const std::string label = configuration->GetLabelText(labelIndex + kFirstLabelId, 0, true);
  LogActivity("[%s]: %s %s for %s", client.c_str(), talk ? "Talk" : "Listen", on ? "activated" : "deactivated",
              label.c_str());
}

// Splits the label's number, counted from 0, into layers of 50 keys: 127 gives layer 2, key 27. On
// false, layer and key keep the caller's values; a negative number is refused, as it would give a
// negative key.
bool CTalkListenRequests::DelecKey(int labelId, int& layer, int& key) const {
  LabelIdentity identity;
  CConfigurationData* configuration = m_environment.configuration;
  if (!configuration || !configuration->GetLabelIdentity(labelId, identity) || identity.category != kSystemDelec ||
      identity.number < 0) {
    return false;
  }
  layer = identity.number / kDelecKeysPerLayer;
  key = identity.number % kDelecKeysPerLayer;
  return true;
}

// Gives -1 when no category can be read: no configuration, an id out of range or a label without
// an identity.
int CTalkListenRequests::LabelCategory(int labelId) const {
  LabelIdentity identity;
  CConfigurationData* configuration = m_environment.configuration;
  if (!configuration || !IsLabelIdInRange(labelId) || !configuration->GetLabelIdentity(labelId, identity)) return -1;
  return identity.category;
}

}  // namespace orun
