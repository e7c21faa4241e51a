#pragma once
// The answer that proves this server to the Trunk Master: a SHA-1 over the
// answer's id, its revision, the challenge with four random bytes, the last
// talking bitmap, this matrix's name and a stretch of a 256-character text
// both sides hold.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orun {

constexpr std::size_t kChallengeTextChars = 256;

// True for exactly 256 printable ASCII characters.
bool IsValidChallengeText(std::string_view text);

// The answer's body: [1, n, challenge, r0-r3, digest]. text must be valid.
std::vector<std::uint8_t> BuildChallengeAnswer(const std::uint8_t* challenge, std::uint8_t n,
                                               const std::array<std::uint8_t, 4>& random,
                                               const std::uint8_t* talking, const std::uint8_t* ownName,
                                               std::string_view text);

}  // namespace orun
