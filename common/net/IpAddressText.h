#pragma once
// IPv4 addresses above the socket layer are host order; these convert them
// from and to dotted-decimal text. Records and wire fields that hold network
// order use Ipv4ToText/Ipv4FromText of platform/Ipv4Text.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Ipv4Text.h"

namespace orun {

std::string Ipv4Text(std::uint32_t addressHost);
// kInvalidIpv4 for text that is no address.
std::uint32_t Ipv4HostFromText(std::string_view text);

}  // namespace orun
