#pragma once
// IPv4 addresses as dotted text, the way settings store them. An address is
// kept as the platform keeps it in memory: network byte order, so the first
// number of the text is the address's lowest byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

constexpr std::uint32_t kInvalidIpv4 = 0xFFFFFFFF;

// "" gives 0 (no address); text that is no address gives kInvalidIpv4, as the
// platform's conversion does (which also takes the short forms "10.1" and "0x0a.1").
std::uint32_t Ipv4FromText(std::string_view text);
// "%d.%d.%d.%d", first byte first.
std::string Ipv4ToText(std::uint32_t address);

}  // namespace orun
