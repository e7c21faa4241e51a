/*
 * Keeps the registry's note of the partner in step with the configuration, or fills the partner
 * address in settings from that note when the configuration has none and was never edited.
 */
#include "server/failover/FailoverPartnerRecall.h"

#include <arpa/inet.h>

#include <cstdio>
#include <string>

#include "common/log/ActivityLog.h"
#include "common/net/IpAddressText.h"
#include "platform/Ipv4Text.h"

namespace orun {

void KeepOrRecallFailoverPartner(bool primary, std::uint64_t lineage, IServerRegistry& registry,
                                 FailoverSettings& settings) {
  // A reference, so the recalled address assigned at the end lands in settings itself.
  std::uint32_t& address = primary ? settings.secondaryAddress : settings.primaryAddress;
  if (address != 0) {
    const std::string kept = Ipv4Text(address) + ":" + std::to_string(settings.failoverPort);
    // Written only on a difference, so repeated passes leave the registry alone.
    if (registry.FailoverText(kFailoverPartnerValue) != kept) registry.SetFailoverText(kFailoverPartnerValue, kept);
    return;
  }
  if (lineage != 0) return;
  const std::string kept = registry.FailoverText(kFailoverPartnerValue);
  const std::size_t colon = kept.find(':');
  if (colon == std::string::npos) return;
  const std::uint32_t recalled = Ipv4FromText(std::string_view(kept).substr(0, colon));
  unsigned port = 0;
  char end = 0;
  // The %c catches trailing text: "7000" converts one item and passes, "7000x" converts two and is
  // refused, as is an empty port.
  if (recalled == 0 || recalled == kInvalidIpv4 ||
      std::sscanf(kept.c_str() + colon + 1, "%u%c", &port, &end) != 1 || port == 0 || port > 0xFFFF) {
    LogActivity("[Failover]: ***ERROR*** Registry value %s \"%s\" is not an address and port", kFailoverPartnerValue,
                kept.c_str());
    return;
  }
  address = ntohl(recalled);
  // The secondary keeps its configured port, since the kept one is the port the primary connects
  // to.
  if (primary) settings.failoverPort = static_cast<std::uint16_t>(port);
  LogActivity("[Failover]: The configuration names no partner: linking with the %s server kept in the registry, %s",
              primary ? "secondary" : "primary", kept.c_str());
}

}  // namespace orun
