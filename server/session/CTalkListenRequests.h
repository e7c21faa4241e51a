#pragma once
// One client's talk and listen requests and the bookkeeping behind them:
//
//   request (action, label id)
//     local label  -> talk/listen request set (+ changes = old XOR new)
//                     -> the client's row of the talk/listen state table
//     Telex label  -> Telex trunk link, remote talks/listens, state row
//     Delec label  -> Delec link, remote talks/listens, state row
//
// Data processing resolves the request sets when the talk-changed or
// listen-changed flag is up; the state tables drive restores and indications.
// Each real change writes an activity line.
//
// A label id is taken only when it names an existing label (10000..29999);
// anything else, including a client index, is traced and ignored.
//
// Threads: written by the thread serving the client; data processing reads
// the sets without a lock and clears the flags. The flags are raised with
// release after the sets and rows they announce.
#include <atomic>
#include <cstdint>

#include "common/base/CBitSet.h"
#include "server/session/CResolveFlag.h"
#include "server/session/SessionEnvironment.h"
#include "server/session/TalkListenAction.h"

namespace orun {

class CTalkListenRequests {
 public:
  CTalkListenRequests(int clientIndex, const SessionEnvironment& environment);

  // False (traced) for an unknown action or label, or a label outside this
  // system and the trunk systems.
  bool SetTalkListen(TalkListenAction action, int labelId);
  // Turns off every talk (kSelectTalks) and/or listen (kSelectListens),
  // local and remote, through the links as a key release would.
  void DeactivateAll(int flags);
  // Empties the local request sets and their changes (a session prepared
  // for a connection); the remote sets and the state rows stay.
  void ClearLocalRequests();
  // At logout: talks off every remote talk and ends every remote listen.
  void EndRemoteRequests();
  // The Telex listen release of one remote Telex label.
  void ReleaseTelexListen(int labelId);

  CBitSet& TalkRequests() { return m_talkRequests; }
  CBitSet& TalkChanges() { return m_talkChanges; }
  CBitSet& ListenRequests() { return m_listenRequests; }
  CBitSet& ListenChanges() { return m_listenChanges; }
  CBitSet& RemoteTalks() { return m_remoteTalks; }
  CBitSet& RemoteListens() { return m_remoteListens; }
  CResolveFlag& TalkChanged() { return m_talkChanged; }
  CResolveFlag& ListenChanged() { return m_listenChanged; }

 private:
  void SetLocal(TalkListenAction action, int labelIndex);
  void ApplyChanges(CBitSet& changes, CBitSet& requests, bool talk);
  void SetRemote(TalkListenAction action, int labelId, int labelIndex);
  void DeactivateRemoteTalk(int labelId);
  void DeactivateRemoteListen(int labelId);
  // Removes a remote listen from the set and (unless held) the state row.
  void DropRemoteListen(int labelIndex);
  void LogChange(bool talk, bool on, int labelIndex) const;
  // The layer and key of a Delec label; false when it has no identity.
  bool DelecKey(int labelId, int& layer, int& key) const;
  int LabelCategory(int labelId) const;

  const int m_client;
  const SessionEnvironment& m_environment;
  CBitSet m_talkRequests;
  CBitSet m_talkChanges;
  CBitSet m_listenRequests;
  CBitSet m_listenChanges;
  CBitSet m_remoteTalks;
  CBitSet m_remoteListens;
  CResolveFlag m_talkChanged;
  CResolveFlag m_listenChanged;
};

}  // namespace orun
