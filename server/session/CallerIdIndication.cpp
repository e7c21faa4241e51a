/*
 * Cuts two fixed text fields out of a received payload after a single length check that covers
 * both: 21 + 31 = 52 bytes.
 */
#include "server/session/CallerIdIndication.h"

#include <cstring>

namespace orun {
namespace {

std::string BoundedText(const std::uint8_t* field, std::size_t capacity) {
  // The search ends at the field's capacity; without a NUL the whole field is the text.
  const void* nul = std::memchr(field, 0, capacity);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field) : capacity;
  return std::string(reinterpret_cast<const char*>(field), length);
}

}  // namespace

bool ReadCallerIdIndication(const std::uint8_t* payload, std::size_t length, CallerIdIndication& out) {
  if (!payload || length < kCallerIdIndicationBytes) return false;
  out.number = BoundedText(payload, kCallerIdNumberBytes);
  out.name = BoundedText(payload + kCallerIdNumberBytes, kCallerIdNameBytes);
  return true;
}

}  // namespace orun
