/*
 * Formats IPv4 addresses as dotted decimal; the network-order form converts to host order first.
 */
#include "common/IpAddressText.h"

#include <arpa/inet.h>
#include <cstdio>

namespace orun {

std::string Ipv4Text(std::uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFFu, (a >> 8) & 0xFFu, a & 0xFFu);
  return text;
}

std::string Ipv4TextFromNetwork(std::uint32_t addressNet) { return Ipv4Text(ntohl(addressNet)); }

}  // namespace orun
