#include "server/app/LinkServices.h"

#include <atomic>
#include <cstring>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "server/app/ISnmpTrapLink.h"
#include "server/links/CGeoMappingPositions.h"
#include "server/links/CDelecLink.h"
#include "server/links/TelexTrunkingParts.h"
#include "server/session/SessionEnvironment.h"
#include "server/session/StandInSessionLinks.h"

namespace orun {

namespace {

class CPresenceLinks final : public IPresenceLinks {
 public:
  void SetGeoMappingClientPresent(int client, std::uint32_t address) override {
    ProcessGeoMappingPositions().SetClientPresent(client, address);
  }
  void SetGeoMappingClientAbsent(int client) override { ProcessGeoMappingPositions().SetClientAbsent(client); }
  // The array reference keeps the label's size of 21 in the type, so a shorter buffer does not
  // compile.
  void SendClientTrap(int type, const char (&labelText)[21]) override {
    // Loaded once, so the null check and the send use the same pointer even if the link is
    // exchanged meanwhile. The link must outlive a send already under way.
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

// Built on first use; the session side and SetClientTrapLink must reach the same object, or an
// installed link would go unseen.
CPresenceLinks& Presence() {
  static CPresenceLinks links;
  return links;
}

}  // namespace

ITelexTrunkLink& TelexTrunkLink() { return ProcessTelexTrunking().link; }

IDelecLink& DelecLink() { return ProcessDelecLink(); }

IPresenceLinks& PresenceLinks() { return Presence(); }

void SetClientTrapLink(ISnmpTrapLink* link) { Presence().SetTrapLink(link); }

void InstallProcessLinks(SessionEnvironment& environment) {
  environment.telex = &TelexTrunkLink();
  environment.delec = &DelecLink();
  environment.presence = &PresenceLinks();
}

void RemoveProcessLinks(SessionEnvironment& environment) {
  environment.telex = &StandInSessionLinks();
  environment.delec = &StandInSessionLinks();
  environment.presence = &StandInSessionLinks();
}

}  // namespace orun
