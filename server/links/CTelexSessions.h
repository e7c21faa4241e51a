#pragma once
// The trunk bookkeeping's view of the server's sessions and labels, over a
// session environment (the process's, or a test's).
//
// Threads: every caller holds the configuration store's edit lock (a client
// handler handling a request, or the trunking and task threads, which take
// it before the trunking lock), so nothing here takes the store's lock; the
// sessions' own operations run as on their serving thread.
#include <atomic>

#include "server/links/ITelexSessions.h"

namespace orun {

struct SessionEnvironment;
class CClientSession;

class CTelexSessions final : public ITelexSessions {
 public:
  CTelexSessions() = default;
  explicit CTelexSessions(const SessionEnvironment& environment) : m_environment(&environment) {}
  // The process's parts are made before its environment is complete; until
  // the trunking thread sets it, there are no sessions and no labels.
  void SetEnvironment(const SessionEnvironment* environment) {
    m_environment.store(environment, std::memory_order_release);
  }

  bool IsOnline(int client) const override;
  bool IsRtsTrunkPort(int client) const override;
  CallTarget CallTargetOf(int client) const override;
  void SetTalkListen(int client, TalkListenAction action, int label) override;
  void SendCallNotification(int localLabel, int remoteLabel, bool on) override;
  void SetInterfaceActivationRequest(int localLabel, int remoteLabel, bool on) override;
  void SetLabelVoiceActivity(int label, bool on) override;
  bool IsClientVoiceActive(int client) const override;
  bool IsFunctionActive(int label) const override;
  void SetRemotePartyLineListen(int listener, int talker, bool on) override;
  bool IsRemotePartyLine(int label) const override;
  int LocalLabel(int type, int index) const override;
  std::string LabelName(int label) const override;
  TelexFunction RemoteFunctionOfLabel(int label) const override;
  int LabelOfRemoteFunction(int type, int matrix, int index) const override;
  void SendSelectorStatus(int client, int label, bool busy) override;
  void SendReleaseRemoteTalk(int client, int label) override;

 private:
  CClientSession* Session(int client) const;
  // The session of a local client's label; nullptr for any other label.
  CClientSession* SessionOfLabel(int label) const;

  const SessionEnvironment& Environment() const;

  std::atomic<const SessionEnvironment*> m_environment{nullptr};
};

}  // namespace orun
