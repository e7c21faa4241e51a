/*
 * Checks option texts before use.
 */
#include "tools/station/OptionValues.h"

#include <arpa/inet.h>

#include <charconv>

#include "platform/Text.h"

namespace orun {

namespace {
constexpr std::size_t kMaxFieldCharacters = 20;
}

bool ParseOptionNumber(const std::string& text, long long low, long long high, long long& out) {
  if (text.empty()) return false;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects overflow and trailing text: "12x" stops at the x. out is written only on success.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// Counts UTF-16 units, so a character outside the basic plane takes two of the 20.
bool FitsLoginField(const std::string& text) { return Utf8ToUtf16(text).size() <= kMaxFieldCharacters; }

bool IsIpv4Text(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

}  // namespace orun
