/*
 * Computes the SHA-1 digest of data given in pieces. Reset sets the starting state, Update
 * collects input into 64-byte blocks and runs Transform on each full one, and Final pads the
 * message and stores the digest for GetHash. Final also wipes the working state, so another
 * message needs Reset first.
 */
#include "common/base/CSha1.h"

#include <cstring>

namespace orun {
namespace {
// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t Rol(std::uint32_t v, int n) { return v << n | v >> (32 - n); }

// Clears memory the compiler may not drop as a dead store.
void SecureZero(void* p, std::size_t n) {
  volatile std::uint8_t* bytes = static_cast<volatile std::uint8_t*>(p);
  while (n--) *bytes++ = 0;
}
}  // namespace

CSha1::~CSha1() { Wipe(); }

void CSha1::Reset() {
  m_state[0] = 0x67452301u;
  m_state[1] = 0xEFCDAB89u;
  m_state[2] = 0x98BADCFEu;
  m_state[3] = 0x10325476u;
  m_state[4] = 0xC3D2E1F0u;
  m_bitCount[0] = m_bitCount[1] = 0;
}

void CSha1::Update(const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr || length == 0) return;
  std::uint32_t used = (m_bitCount[0] >> 3) & 63u;  // bytes already in m_block
  const std::uint32_t oldLow = m_bitCount[0];
  // The bit count spans two words. A sum smaller than before means a carry, and length >> 29 adds
  // the bits lost by the shift: 0x20000000 bytes add 0 to the low word and 1 to the high one.
  m_bitCount[0] += length << 3;
  if (m_bitCount[0] < oldLow) ++m_bitCount[1];
  m_bitCount[1] += length >> 29;

  std::uint32_t i = 0;
  // With 60 bytes held and 10 arriving, 4 complete the block and the other 6 start the next.
  if (used + length >= 64) {
    i = 64 - used;
    std::memcpy(m_block + used, data, i);
    Transform(m_block);
    // Whole blocks are hashed straight from the input, without a copy.
    for (; i + 63 < length; i += 64) Transform(data + i);
    used = 0;
  }
  std::memcpy(m_block + used, data + i, length - i);
}

void CSha1::Final() {
  std::uint8_t length[8];
  // Taken before padding, because the Update calls below advance m_bitCount too. The high word
  // goes first, each word in big-endian order.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(m_bitCount[i < 4 ? 1 : 0] >> (24 - 8 * (i % 4)));
  const std::uint8_t pad80 = 0x80, zero = 0;
  Update(&pad80, 1);
  while ((m_bitCount[0] & 504u) != 448u) Update(&zero, 1);  // up to 56 bytes modulo 64
  // These 8 bytes complete the block and trigger the last Transform. A 3-byte message gets 0x80,
  // 52 zeros and the length: 64 bytes in all.
  Update(length, 8);
  for (int i = 0; i < kDigestBytes; ++i)
    m_digest[i] = static_cast<std::uint8_t>(m_state[i >> 2] >> ((3 - (i & 3)) * 8));
  Wipe();
}

bool CSha1::GetHash(std::uint8_t* digest) const {
  if (digest == nullptr) return false;
  std::memcpy(digest, m_digest, kDigestBytes);
  return true;
}

// Leaves m_digest alone, so that GetHash still works after Final.
void CSha1::Wipe() {
  SecureZero(m_block, sizeof m_block);
  SecureZero(m_state, sizeof m_state);
  SecureZero(m_bitCount, sizeof m_bitCount);
  SecureZero(m_work, sizeof m_work);
}

void CSha1::Transform(const std::uint8_t* block) {
  // The schedule is kept in a member, not on the stack, where Wipe can clear it.
  std::uint32_t* w = m_work;
  for (int i = 0; i < 16; ++i)
    w[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 | static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
           static_cast<std::uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t t = Rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rol(b, 30);
    b = a;
    a = t;
  }
  // Added to the old state, not stored over it, so each block's result depends on all blocks
  // before it.
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
  m_state[4] += e;
}

}  // namespace orun
