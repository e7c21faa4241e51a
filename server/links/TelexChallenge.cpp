#include "server/links/TelexChallenge.h"

#include "common/base/CSha1.h"
#include "server/links/TelexProtocol.h"

namespace orun {

bool IsValidChallengeText(std::string_view text) {
  if (text.size() != kChallengeTextChars) return false;
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::vector<std::uint8_t> BuildChallengeAnswer(const std::uint8_t* challenge, std::uint8_t n,
                                               const std::array<std::uint8_t, 4>& random,
                                               const std::uint8_t* talking, const std::uint8_t* ownName,
                                               std::string_view text) {
  std::vector<std::uint8_t> body{1, n};
  body.insert(body.end(), challenge, challenge + n);
  body.insert(body.end(), random.begin(), random.end());

  // W: the bitmap, the name, then r2 characters of the text (at least 8)
  // from position r1, wrapping at its end.
  std::vector<std::uint8_t> w(talking, talking + 4);
  w.insert(w.end(), ownName, ownName + 4);
  const int length = random[2] < 8 ? 8 : random[2];
  for (int i = 0; i < length; ++i)
    w.push_back(static_cast<std::uint8_t>(text[(random[1] + i) % kChallengeTextChars]));

  CSha1 sha;
  const std::uint8_t head[2] = {MC2TM_CHALLENGE_RESPONSE_MESSAGE, 1};
  sha.Update(head, 2);
  sha.Update(body.data() + 1, static_cast<std::uint32_t>(body.size() - 1));  // B = [n, challenge, r0-r3]
  sha.Update(w.data(), static_cast<std::uint32_t>(w.size()));
  sha.Final();
  std::uint8_t digest[CSha1::kDigestBytes];
  sha.GetHash(digest);
  body.insert(body.end(), digest, digest + sizeof digest);
  // The stretch of the shared text is a secret: gone before the memory is freed.
  for (volatile std::uint8_t& b : w) b = 0;
  return body;
}

}  // namespace orun
