#pragma once
// The links the process's sessions reach until the application hands in its
// own (server/app/LinkServices.h): no Telex trunk link (nothing found,
// nothing sent), no Delec link, no presence services.
//
// Threads: any thread; it keeps nothing.
#include "server/session/ISessionLinks.h"

namespace orun {

class CStandInSessionLinks final : public ITelexTrunkLink, public IDelecLink, public IPresenceLinks {
 public:
  void ProcessTalkListenRequest(int, TalkListenAction, int) override {}
  bool GetRemoteFunctionOfLabel(int, RemoteFunction&) override { return false; }
  bool FindTrunkRequest(int, int, TrunkRequestItem&) override { return false; }
  void SetTrunkRequest(int, int, const TrunkRequestItem&) override {}
  void RemoveTrunkRequest(int, int) override {}
  bool IsLinkConnected() override { return false; }
  void SendTrunkAllocationRequest(const RemoteFunction&, std::uint8_t, int, std::uint8_t) override {}
  void SendTrunkDeallocationRequest(const RemoteFunction&, std::uint8_t, int, std::uint8_t) override {}
  void SendBusyNotification(int, int, int) override {}
  void CheckRemotePartyLine(int, int, int) override {}
  void SetTalkListen(int, TalkListenAction, int) override {}
  void DeactivateTalk(int, int, int) override {}
  void DeactivateListen(int, int, int) override {}
  void ReleaseListen(int, int, int) override {}
  void SetGeoMappingClientPresent(int, std::uint32_t) override {}
  void SetGeoMappingClientAbsent(int) override {}
  void SendClientTrap(int, const char (&)[21]) override {}
};

CStandInSessionLinks& StandInSessionLinks();

}  // namespace orun
