/*
 * Swaps byte order around the network-order converters so that callers handle host-order addresses
 * only.
 */
#include "common/net/IpAddressText.h"

#include <arpa/inet.h>

namespace orun {

std::string Ipv4Text(std::uint32_t addressHost) { return Ipv4ToText(htonl(addressHost)); }

std::uint32_t Ipv4HostFromText(std::string_view text) { return ntohl(Ipv4FromText(text)); }

}  // namespace orun
