#pragma once
// The client sessions' way to the Telex trunk bookkeeping: their talk and
// listen requests on remote labels, the request items their release paths
// walk, busy notifications, remote party-line coupling and dial requests.
//
// Threads: client and SIP threads, which hold the configuration's edit lock
// when they ask (so nothing here takes it); each call takes the trunking
// mutex, which the recursive mutex also allows from inside the trunk
// records' own session calls on the task and trunking threads.
#include <atomic>

#include "server/session/ISessionLinks.h"

namespace orun {

class CTelexTrunking;
class ITelexSessions;
class CTelexRequestSender;

class CTelexTrunkLink final : public ITelexTrunkLink {
 public:
  CTelexTrunkLink(CTelexTrunking& trunking, ITelexSessions& sessions, CTelexRequestSender& sender,
                  const std::atomic<bool>& online)
      : m_trunking(trunking), m_sessions(sessions), m_sender(sender), m_online(online) {}

  void ProcessTalkListenRequest(int client, TalkListenAction action, int labelId) override;
  bool GetRemoteFunctionOfLabel(int labelId, RemoteFunction& function) override;
  bool FindTrunkRequest(int client, int labelId, TrunkRequestItem& item) override;
  void SetTrunkRequest(int client, int labelId, const TrunkRequestItem& item) override;
  void RemoveTrunkRequest(int client, int labelId) override;
  bool IsLinkConnected() override { return m_online.load(std::memory_order_acquire); }
  void SendTrunkAllocationRequest(const RemoteFunction& function, std::uint8_t localKind, int client,
                                  std::uint8_t talk) override;
  void SendTrunkDeallocationRequest(const RemoteFunction& function, std::uint8_t localKind, int client,
                                    std::uint8_t talk) override;
  void SendBusyNotification(int client, int labelId, int state) override;
  void CheckRemotePartyLine(int client, int labelId, int mode) override;
  // The client's dial digits to the remote function over the request's
  // allocated trunk; nothing without one.
  void SendDialRequest(int client, int labelId, const char* digits);

 private:
  int TrunkNumberOf(int client, const RemoteFunction& function) const;

  CTelexTrunking& m_trunking;
  ITelexSessions& m_sessions;
  CTelexRequestSender& m_sender;
  const std::atomic<bool>& m_online;
};

}  // namespace orun
