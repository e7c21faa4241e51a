// The datagram CRC by carry-less multiplication: the datagram is folded
// 64 bytes a step into four 128-bit remainders, those into one, and the
// last 16 bytes of remainder plus the tail go through the table form.
//
// Reflected bit order: 16 bytes loaded little-endian hold a polynomial of
// degree < 128 whose bit i is the coefficient of x^(127 - i); its low 64 bits
// (H) weigh x^64 more than its high 64 bits (L). Moving such a remainder F
// bits further on, H x^(F+64) + L x^F, keeps its value modulo P(x) =
// x^16 + x^15 + x^2 + 1 when H and L are multiplied by x^(F+64) and x^F
// reduced modulo P: at most 80 bits, so the products fit in 128. PCLMULQDQ
// of two reflected 64-bit operands gives their product times x, hence the
// constants below are x^(F+63) and x^(F-1) modulo P, reflected into 64 bits.
//
// Compiled for PCLMULQDQ alone and called only where the processor has it;
// nothing of the standard library is used under the target, so no inline
// function of another file is ever compiled for it by this one.
#include <cpuid.h>
#include <immintrin.h>

#include "common/base/Crc16.h"

namespace orun {
namespace {

// Below this, folding gains nothing over the tables (64 bytes fill the four
// remainders).
constexpr std::uint32_t kFoldMinimumBytes = 64;

// x^n modulo P, bit d the coefficient of x^d.
constexpr std::uint32_t PowerModP(unsigned n) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000u) r ^= 0x18005u;
  }
  return r;
}

constexpr std::uint64_t Reflect64(std::uint32_t polynomial) {
  std::uint64_t r = 0;
  for (unsigned d = 0; d < 16; ++d)
    if (polynomial & (1u << d)) r |= std::uint64_t{1} << (63 - d);
  return r;
}

// The pair of constants that moves a remainder foldBits further on: the low
// lane multiplies H, the high lane L.
struct FoldConstants {
  std::uint64_t forH;
  std::uint64_t forL;
};
constexpr FoldConstants ConstantsFor(unsigned foldBits) {
  return {Reflect64(PowerModP(foldBits + 63)), Reflect64(PowerModP(foldBits - 1))};
}
constexpr FoldConstants kFold512 = ConstantsFor(512);  // the four remainders, 64 bytes on
constexpr FoldConstants kFold128 = ConstantsFor(128);  // one remainder, 16 bytes on

bool ProcessorHasPclmul() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_PCLMUL) != 0;
}

#pragma GCC push_options
#pragma GCC target("pclmul")

inline __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline __m128i Fold(__m128i remainder, __m128i constants, __m128i next) {
  const __m128i h = _mm_clmulepi64_si128(remainder, constants, 0x00);
  const __m128i l = _mm_clmulepi64_si128(remainder, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(h, l), next);
}

inline __m128i Lanes(const FoldConstants& k) {
  return _mm_set_epi64x(static_cast<long long>(k.forL), static_cast<long long>(k.forH));
}

// length >= kFoldMinimumBytes. Returns the 16 bytes of remainder in rest
// and how many bytes of data are left after it.
std::uint32_t FoldDown(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length, std::uint8_t* rest) {
  // The start value enters as the first two bytes' XOR: the reflected
  // register's low byte meets the first byte.
  __m128i a0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(crc));
  __m128i a1 = Load(data + 16);
  __m128i a2 = Load(data + 32);
  __m128i a3 = Load(data + 48);
  const std::uint8_t* p = data + 64;
  std::uint32_t left = length - 64;
  const __m128i k512 = Lanes(kFold512);
  for (; left >= 64; left -= 64, p += 64) {
    a0 = Fold(a0, k512, Load(p));
    a1 = Fold(a1, k512, Load(p + 16));
    a2 = Fold(a2, k512, Load(p + 32));
    a3 = Fold(a3, k512, Load(p + 48));
  }
  const __m128i k128 = Lanes(kFold128);
  __m128i r = Fold(Fold(Fold(a0, k128, a1), k128, a2), k128, a3);
  for (; left >= 16; left -= 16, p += 16) r = Fold(r, k128, Load(p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), r);
  return left;
}

#pragma GCC pop_options

std::uint16_t FoldedCrc16(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr || length < kFoldMinimumBytes) return ComputeCrc16Tables(crc, data, length);
  std::uint8_t rest[16];
  const std::uint32_t left = FoldDown(crc, data, length, rest);
  // The remainder is congruent to everything folded so far: its own CRC from
  // 0, continued over the tail, is the datagram's.
  return ComputeCrc16Tables(ComputeCrc16Tables(0, rest, sizeof rest), data + (length - left), left);
}

}  // namespace

Crc16Form FoldedCrc16Form() {
  static const bool available = ProcessorHasPclmul();
  return available ? FoldedCrc16 : nullptr;
}

}  // namespace orun
