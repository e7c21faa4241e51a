#include "server/app/LinkServices.h"

#include <cstring>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "server/app/ISnmpTrapLink.h"

namespace orun {

std::atomic<int>& SipClientThreadCount() {
  static std::atomic<int> count{0};
  return count;
}

std::atomic<bool>& SipClientStopFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

GeoMappingTable& GeoMappingClientTable() {
  static GeoMappingTable table{};
  return table;
}

void ResetGeoMappingPositions() {
  GeoMappingTable& table = GeoMappingClientTable();
  std::memset(table.clients.data(), 0, sizeof table.clients);
  table.updated.store(false, std::memory_order_release);
}

namespace {

class CTelexTrunkStandIn final : public ITelexTrunkLink {
 public:
  void ProcessTalkListenRequest(int client, TalkListenAction action, int labelId) override {
    TraceInfo(TraceCode(kTraceTelexTrunking), "[Telex Trunking] Talk/listen request (Client: %d, Action: %d, Label ID: %d)",
              client, static_cast<int>(action), labelId);
  }
  bool GetRemoteFunctionOfLabel(int, RemoteFunction&) override { return false; }
  bool FindTrunkRequest(int, int, TrunkRequestItem&) override { return false; }
  void SetTrunkRequest(int, int, const TrunkRequestItem&) override {}
  void RemoveTrunkRequest(int, int) override {}
  bool IsLinkConnected() override { return false; }
  void SendTrunkAllocationRequest(const RemoteFunction&, std::uint8_t, int, std::uint8_t) override {}
  void SendTrunkDeallocationRequest(const RemoteFunction&, std::uint8_t, int, std::uint8_t) override {}
  void SendBusyNotification(int, int, int) override {}
  void CheckRemotePartyLine(int, int, int) override {}
};

class CDelecStandIn final : public IDelecLink {
 public:
  void SetTalkListen(int client, TalkListenAction action, int labelId) override {
    TraceInfo(TraceCode(kTraceDelecTrunking), "[Delec] Talk/listen request (Client: %d, Action: %d, Label ID: %d)", client,
              static_cast<int>(action), labelId);
  }
  void DeactivateTalk(int, int, int) override {}
  void DeactivateListen(int, int, int) override {}
  void ReleaseListen(int, int, int) override {}
};

class CPresenceStandIn final : public IPresenceLinks {
 public:
  void SetGeoMappingClientPresent(int client, std::uint32_t address) override {
    GeoMappingTable& table = GeoMappingClientTable();
    if (!table.enabled.load(std::memory_order_acquire) || client < 0 || client >= 1000) return;
    table.clients[static_cast<std::size_t>(client)].present = address ? address : 1;
    table.clients[static_cast<std::size_t>(client)].changed = 1;
    table.updated.store(true, std::memory_order_release);
  }
  void ClearGeoMappingClient(int client) override {
    GeoMappingTable& table = GeoMappingClientTable();
    if (!table.enabled.load(std::memory_order_acquire) || client < 0 || client >= 1000) return;
    GeoMappingRecord& record = table.clients[static_cast<std::size_t>(client)];
    if (record.present == 0) return;
    record.present = 0;
    record.changed = 1;
    table.updated.store(true, std::memory_order_release);
  }
  void SendClientTrap(int type, const char (&labelText)[21]) override {
    ISnmpTrapLink* link = m_trapLink.load(std::memory_order_acquire);
    if (link == nullptr) return;
    std::uint8_t body[kSnmpClientGoneBodyBytes];
    static_assert(sizeof body == sizeof labelText);
    std::memcpy(body, labelText, sizeof body);
    link->Send(static_cast<std::uint16_t>(type), body, sizeof body, true);  // the agent's event is needed too
  }
  void SetTrapLink(ISnmpTrapLink* link) { m_trapLink.store(link, std::memory_order_release); }

 private:
  std::atomic<ISnmpTrapLink*> m_trapLink{nullptr};
};

CPresenceStandIn& Presence() {
  static CPresenceStandIn links;
  return links;
}

}  // namespace

ITelexTrunkLink& TelexTrunkLink() {
  static CTelexTrunkStandIn link;
  return link;
}

IDelecLink& DelecLink() {
  static CDelecStandIn link;
  return link;
}

IPresenceLinks& PresenceLinks() { return Presence(); }

void SetClientTrapLink(ISnmpTrapLink* link) { Presence().SetTrapLink(link); }

}  // namespace orun
