#pragma once
// Dotted-decimal text of an IPv4 address, as traces, lists and settings show it.
#include <cstdint>
#include <string>

namespace orun {

std::string Ipv4Text(std::uint32_t addressHost);
std::string Ipv4TextFromNetwork(std::uint32_t addressNet);

}  // namespace orun
