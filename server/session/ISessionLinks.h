#pragma once
// What a client session asks of the external links it reaches: the Telex
// trunk link (talks and listens to remote Telex labels, the trunk allocation
// requests behind them), the Delec link (keys of Delec labels) and the
// presence services (geo-mapping presence, the SNMP trap of a device that
// went away). The links themselves are built above the sessions; the
// application hands the process's in (server/app/LinkServices.h), and
// StandInSessionLinks.h stands in until it does.
//
// Threads: called from the thread serving the client (connection, SIP or
// Telex thread); implementations serialise on their own.
#include <cstdint>

#include "server/session/TalkListenAction.h"

namespace orun {

// A trunk allocation request item of the Telex trunking thread's list.
struct TrunkRequestItem {
  std::uint8_t talk = 0;    // 1: the client talks to the remote label
  std::uint8_t listen = 0;  // 1: the client listens to it
  std::uint8_t state = 0;   // 2: the remote side reports the trunk busy; 3: granted or free
  std::uint8_t spare = 0;
};
constexpr std::uint8_t kTrunkStateBusy = 2;

// The remote function a Telex label stands for.
struct RemoteFunction {
  int matrix = 0;
  int functionType = 0;
  int functionIndex = 0;
};

// Kind codes of the local end of a trunk request.
constexpr std::uint8_t kLocalKindClient = 0;
constexpr std::uint8_t kLocalKindPartyLine = 1;
constexpr std::uint8_t kLocalKindOther = 255;

// Telex remove-party-line coupling modes.
constexpr int kRemotePartyLineKeep = 2;
constexpr int kRemotePartyLineRemove = 3;

class ITelexTrunkLink {
 public:
  virtual ~ITelexTrunkLink() = default;
  virtual void ProcessTalkListenRequest(int client, TalkListenAction action, int labelId) = 0;
  virtual bool GetRemoteFunctionOfLabel(int labelId, RemoteFunction& function) = 0;
  virtual bool FindTrunkRequest(int client, int labelId, TrunkRequestItem& item) = 0;
  virtual void SetTrunkRequest(int client, int labelId, const TrunkRequestItem& item) = 0;
  virtual void RemoveTrunkRequest(int client, int labelId) = 0;
  // True while the trunk link is connected (link state 2).
  virtual bool IsLinkConnected() = 0;
  virtual void SendTrunkAllocationRequest(const RemoteFunction& function, std::uint8_t localKind, int client,
                                          std::uint8_t talk) = 0;
  virtual void SendTrunkDeallocationRequest(const RemoteFunction& function, std::uint8_t localKind, int client,
                                            std::uint8_t talk) = 0;
  // SELECTOR_STATUS_INDICATION {label, 2, state} to the client.
  virtual void SendBusyNotification(int client, int labelId, int state) = 0;
  virtual void CheckRemotePartyLine(int client, int labelId, int mode) = 0;
};

// A Delec key is addressed by layer (label number / 50) and key (number % 50).
class IDelecLink {
 public:
  virtual ~IDelecLink() = default;
  virtual void SetTalkListen(int client, TalkListenAction action, int labelId) = 0;
  virtual void DeactivateTalk(int client, int layer, int key) = 0;
  virtual void DeactivateListen(int client, int layer, int key) = 0;
  // At logout: clears the key's listen state in the client's link and sends the key's state.
  virtual void ReleaseListen(int client, int layer, int key) = 0;
};

class IPresenceLinks {
 public:
  virtual ~IPresenceLinks() = default;
  // Nothing while the geo-mapping link is idle.
  virtual void SetGeoMappingClientPresent(int client, std::uint32_t addressHost) = 0;
  // While geo mapping is on and the client is on the map: marks it gone.
  virtual void SetGeoMappingClientAbsent(int client) = 0;
  // The trap of a device client that went away: type and the label text as
  // 21 bytes of 8-bit text. Opens the trap link first; no trap when it cannot.
  virtual void SendClientTrap(int type, const char (&labelText)[21]) = 0;
};

}  // namespace orun
