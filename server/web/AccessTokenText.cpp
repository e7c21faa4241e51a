/*
 * Draws random bytes from the kernel and writes each as two hexadecimal digits, giving an empty
 * text when the kernel reports an error.
 */
#include "server/web/AccessTokenText.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/log/Trace.h"

namespace orun {

std::string FormatAccessTokenText() {
  std::uint8_t bytes[kAccessTokenChars / 2];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // May deliver fewer bytes than asked or be interrupted by a signal, so the loop asks again for
    // the rest.
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      TraceError(TraceCode(kTraceWebServer), "***ERROR**** No random bytes for an access token: %s",
                 std::strerror(errno));
      return {};
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(kAccessTokenChars, '0');
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    // High half first: 0xA7 becomes "a7".
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 0x0F];
  }
  std::memset(bytes, 0, sizeof bytes);
  return text;
}

}  // namespace orun
