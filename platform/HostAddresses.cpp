/*
 * Walks the kernel's interface list for IPv4 addresses and converts between dotted text and a
 * 32-bit value whose bytes in memory are the text's numbers from left to right.
 */
#include "platform/HostAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

namespace orun {

std::vector<std::string> LocalIpv4Addresses() {
  std::vector<std::string> cards;
  std::vector<std::string> loopbacks;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return cards;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // ifa_addr is null for an interface that has no address.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = "";
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (!inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    ((entry->ifa_flags & IFF_LOOPBACK) ? loopbacks : cards).emplace_back(text);
  }
  // The texts were copied out, so nothing points into the list any more.
  freeifaddrs(list);
  cards.insert(cards.end(), loopbacks.begin(), loopbacks.end());
  return cards;
}

// On failure networkOrder keeps its old value.
bool ParseIpv4Address(const std::string& text, std::uint32_t& networkOrder) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  networkOrder = address.s_addr;
  return true;
}

std::string FormatIpv4Address(std::uint32_t networkOrder) {
  unsigned char bytes[4];
  std::memcpy(bytes, &networkOrder, 4);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

}  // namespace orun
