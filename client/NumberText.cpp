#include "client/NumberText.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace orun {
namespace {

std::optional<std::uint16_t> Parse(std::string_view text, int base) {
  // strtoul would skip blanks and take signs; a number starts with a digit.
  if (text.empty() || text.size() > 32 || text[0] < '0' || text[0] > '9') return std::nullopt;
  const std::string copy(text);
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(copy.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<std::uint16_t> ParseCNumber16(std::string_view text) { return Parse(text, 0); }
std::optional<std::uint16_t> ParseDecimal16(std::string_view text) { return Parse(text, 10); }

}  // namespace orun
