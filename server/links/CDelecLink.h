#pragma once
// The client sessions' way to the Delec channels: a talk or listen request
// on a Delec label becomes the key's press on the panel client's channel
// (a KEY message to the matrix). A panel client without a channel, a label
// that is no Delec key or a key outside 4 layers of 50 keys is dropped.
//
// Threads: the sessions' threads, under the configuration store's lock
// (the label is looked up without taking it again); the handler is reached
// under the channel table's lock.
#include "server/session/ISessionLinks.h"

namespace orun {

class CDelecChannelTable;
struct SessionEnvironment;

class CDelecLink final : public IDelecLink {
 public:
  // environment nullptr: the process's, looked up at each use (the
  // process's environment holds this link, so it cannot be taken at construction).
  CDelecLink(CDelecChannelTable& table, const SessionEnvironment* environment)
      : m_table(table), m_environment(environment) {}

  void SetTalkListen(int client, TalkListenAction action, int labelId) override;
  void ActivateTalk(int client, int layer, int key);
  void DeactivateTalk(int client, int layer, int key) override;
  void ActivateListen(int client, int layer, int key);
  void DeactivateListen(int client, int layer, int key) override;
  void ReleaseListen(int client, int layer, int key) override;

 private:
  void Press(int client, int layer, int key, bool talk, bool on);

  CDelecChannelTable& m_table;
  const SessionEnvironment* m_environment;
};

// The process's link over the process's channel table.
IDelecLink& ProcessDelecLink();

}  // namespace orun
