/*
 * Converts addresses with the platform's parser one way and byte shifts the other.
 */
#include "platform/Ipv4Text.h"

#include <arpa/inet.h>

#include <cstdio>

namespace orun {

std::uint32_t Ipv4FromText(std::string_view text) {
  if (text.empty()) return 0;
  // inet_addr needs a terminator, which a string_view does not promise.
  const std::string terminated(text);
  return inet_addr(terminated.c_str());
}

std::string Ipv4ToText(std::uint32_t address) {
  char text[16];
  // 0x0100007F gives 127.0.0.1.
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, address >> 8 & 0xFF, address >> 16 & 0xFF,
                address >> 24 & 0xFF);
  return text;
}

}  // namespace orun
