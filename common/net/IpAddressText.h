#pragma once
// Dotted-decimal text of an IPv4 address held in host byte order; addresses in
// network byte order use Ipv4ToText of platform/Ipv4Text.h.
#include <cstdint>
#include <string>

#include "platform/Ipv4Text.h"

namespace orun {

std::string Ipv4Text(std::uint32_t addressHost);

}  // namespace orun
