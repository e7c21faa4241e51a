#pragma once
// This computer's IPv4 addresses, from the kernel's interface list.
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

// Dotted texts of the addresses of interfaces that are up; loopback is listed
// last, so a loopback-only host still has one address and a real card comes first.
std::vector<std::string> LocalIpv4Addresses();

// "a.b.c.d" to the address in network byte order; false for anything else.
[[nodiscard]] bool ParseIpv4Address(const std::string& text, std::uint32_t& networkOrder);
// The four bytes in memory order as "%d.%d.%d.%d".
std::string FormatIpv4Address(std::uint32_t networkOrder);

}  // namespace orun
