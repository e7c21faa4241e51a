#pragma once
// Values of the test clients' command lines.
#include <string>

namespace orun {

// The whole of text as a decimal number within [low, high].
[[nodiscard]] bool ParseOptionNumber(const std::string& text, long long low, long long high, long long& out);
// Fits a 20-unit login name or password field.
[[nodiscard]] bool FitsLoginField(const std::string& text);
// A dotted IPv4 address.
[[nodiscard]] bool IsIpv4Text(const std::string& text);

}  // namespace orun
