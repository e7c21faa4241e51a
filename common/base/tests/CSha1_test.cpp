/*
 * Checks SHA-1 digests against known values, and checks that the way a message is cut into Update
 * calls does not change the result. The Digest helper runs the full cycle of Reset, Update, Final
 * and GetHash on an object the caller supplies, so reuse of one object is exercised too. Digests
 * are compared as lowercase hex text, which keeps a mismatch readable.
 */
#include "common/base/CSha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace orun {
namespace {

std::string Hex(const std::uint8_t* d) {
  std::string s;
  // Two digits and the terminator that snprintf writes fill this exactly.
  char b[3];
  for (int i = 0; i < CSha1::kDigestBytes; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    s += b;
  }
  return s;
}

// Feeds message in pieces of at most piece bytes (0: in one call).
std::string Digest(CSha1& sha, const std::string& message, std::size_t piece) {
  sha.Reset();
  const auto* p = reinterpret_cast<const std::uint8_t*>(message.data());
  if (piece == 0) {
    sha.Update(p, static_cast<std::uint32_t>(message.size()));
  } else {
    // The last piece is cut to what is left: 56 bytes in pieces of 65 make one Update of 56. An
    // empty message makes no Update call here, while piece 0 makes one of length zero.
    for (std::size_t at = 0; at < message.size(); at += piece)
      sha.Update(p + at, static_cast<std::uint32_t>(std::min(piece, message.size() - at)));
  }
  sha.Final();
  std::uint8_t digest[CSha1::kDigestBytes];
  EXPECT_TRUE(sha.GetHash(digest));
  return Hex(digest);
}

TEST(CSha1, MatchesPublishedVectorsWholeAndInPieces) {
  struct Vector {
    std::string message;
    const char* digest;
  };
  const Vector vectors[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  CSha1 sha;  // one object, reset between messages
  for (const Vector& v : vectors) {
    // 63, 64 and 65 lie around SHA-1's 64-byte block, so pieces end just before, on and just after
    // a block boundary.
    for (std::size_t piece : {0, 1, 7, 63, 64, 65, 1000}) {
      if (piece == 1 && v.message.size() > 1000) continue;  // a million one-byte calls add nothing
      EXPECT_EQ(Digest(sha, v.message, piece), v.digest) << v.message.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(CSha1, RandomSplitsGiveTheSameDigest) {
  const unsigned seed = std::random_device{}();
  std::printf("CSha1 split SEED=%u\n", seed);
  std::mt19937 rng(seed);
  std::string message(5000, '\0');
  for (char& c : message) c = static_cast<char>(rng());
  CSha1 sha;
  const std::string whole = Digest(sha, message, 0);
  for (int round = 0; round < 50; ++round) {
    sha.Reset();
    for (std::size_t at = 0; at < message.size();) {
      // The draw can be 0, which mixes empty updates in; at then stays put and a later draw moves
      // it on.
      const std::size_t n = std::min<std::size_t>(rng() % 200, message.size() - at);
      sha.Update(reinterpret_cast<const std::uint8_t*>(message.data()) + at, static_cast<std::uint32_t>(n));
      at += n;
    }
    sha.Final();
    std::uint8_t digest[CSha1::kDigestBytes];
    ASSERT_TRUE(sha.GetHash(digest));
    ASSERT_EQ(Hex(digest), whole) << "SEED=" << seed;
  }
}

TEST(CSha1, GetHashRefusesANullDestination) {
  CSha1 sha;
  // Finishing the digest first means a refusal cannot be put down to a missing Final.
  sha.Final();
  EXPECT_FALSE(sha.GetHash(nullptr));
}

}  // namespace
}  // namespace orun
