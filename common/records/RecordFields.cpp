/*
 * Formats a packed IPv4 field as dotted text, lowest byte first.
 */
#include "common/records/RecordFields.h"

#include <cstdio>

namespace orun {

std::string Ipv4FieldToText(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFFu, (address >> 8) & 0xFFu, (address >> 16) & 0xFFu,
                (address >> 24) & 0xFFu);
  return text;
}

}  // namespace orun
