#pragma once
// Access-token texts: 32 bytes from the kernel's random source as 64
// lower-case hexadecimal characters, so no token can be guessed from the
// time it was issued.
//
// Threads: any thread.
#include <string>

namespace orun {

inline constexpr std::size_t kAccessTokenChars = 64;

// A new token text; empty only when the random source fails (traced).
std::string FormatAccessTokenText();

}  // namespace orun
