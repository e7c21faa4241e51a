#include "client/PortText.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace orun {
namespace {

// Longer texts are no port even with leading zeros.
constexpr std::size_t kMaxPortChars = 10;

}  // namespace

std::uint32_t ParsePortText(std::string_view text) {
  // strtoul would take leading blanks and signs.
  if (text.empty() || text.size() > kMaxPortChars || text[0] < '0' || text[0] > '9') return 0;
  const std::string copy(text);
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(copy.c_str(), &end, 0);
  if (errno != 0 || end == copy.c_str() || *end != '\0' || value > 65535) return 0;
  return static_cast<std::uint32_t>(value);
}

}  // namespace orun
