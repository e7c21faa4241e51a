// The mixer's narrow kernel in 512-bit lanes (see MixKernels.h), compiled
// for AVX-512 (F, BW, VL) alone and called only where the processor and the
// system have it. Each piece of a block (up to 240 samples) keeps all its
// sums in registers while the inputs are added one after the other, so an
// input's pointer and shift are read once per piece rather than once per
// chunk. Nothing of the standard library is used here, so no inline
// function of another file is ever compiled for AVX-512 by this one.
// GCC 12's AVX-512 shifts pass an "undefined" vector that it then warns about.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "server/audio/MixKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,popcnt")

namespace orun {
namespace {

constexpr int kMaxPieceChunks = 15;  // 240 samples: 7 pairs of 512-bit sums and a 256-bit pair

// Shifts by a vector of counts: one operation each, where a shift by a
// count in a 128-bit register is two on many processors; the same bits
// (beyond 31 both forms give the sign, or zero, alike).
struct Finishing {
  __m512i left, right;
  __m512i high, low, max, min;
};

// Sixteen 32-bit sums -> shifted and saturated; clipped counts the lanes that clipped.
inline __m512i Finish16(__m512i v, const Finishing& f, std::uint32_t& clipped) {
  const __m512i t = _mm512_srav_epi32(_mm512_sllv_epi32(v, f.left), f.right);
  const __mmask16 over = _mm512_cmpgt_epi32_mask(v, f.high);
  const __mmask16 under = _mm512_cmpgt_epi32_mask(f.low, v);
  clipped += static_cast<std::uint32_t>(__builtin_popcount((static_cast<unsigned>(over) << 16) | under));
  return _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(t, over, f.max), under, f.min);
}

inline __m256i Finish8(__m256i v, const Finishing& f, std::uint32_t& clipped) {
  const __m256i t =
      _mm256_srav_epi32(_mm256_sllv_epi32(v, _mm512_castsi512_si256(f.left)), _mm512_castsi512_si256(f.right));
  const __mmask8 over = _mm256_cmpgt_epi32_mask(v, _mm512_castsi512_si256(f.high));
  const __mmask8 under = _mm256_cmpgt_epi32_mask(_mm512_castsi512_si256(f.low), v);
  clipped += static_cast<std::uint32_t>(__builtin_popcount((static_cast<unsigned>(over) << 8) | under));
  return _mm256_mask_mov_epi32(_mm256_mask_mov_epi32(t, over, _mm512_castsi512_si256(f.max)), under,
                               _mm512_castsi512_si256(f.min));
}

// Sixteen sums of even samples (in the low half of their lanes) and sixteen
// of odd ones -> 32 samples in order.
inline __m512i Interleave(__m512i even, __m512i odd) {
  return _mm512_mask_blend_epi16(0xAAAAAAAAu, even, _mm512_slli_epi32(odd, 16));
}

inline __m256i Interleave(__m256i even, __m256i odd) {
  return _mm256_mask_blend_epi16(0xAAAAu, even, _mm256_slli_epi32(odd, 16));
}

// One piece of Chunks 16-sample chunks starting at offset. A 32-bit lane
// loaded from the block holds an even sample in its low half and an odd
// one in its high half: moving the even one up (or masking the odd one's
// neighbour away) puts each where the sum wants it, shifts rather than
// shuffles; the sums are of even and of odd samples, put back in order
// once at the end.
template <int Chunks>
std::uint32_t MixPiece(const MixInput* inputs, int count, int offset, const Finishing& f, std::int16_t* out) {
  constexpr int kPairs = Chunks / 2;
  constexpr bool kHalf = Chunks % 2 != 0;
  const __m512i highHalves = _mm512_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m512i zero = _mm512_setzero_si512();
  __m512i even[kPairs > 0 ? kPairs : 1], odd[kPairs > 0 ? kPairs : 1];
  __m256i halfEven = _mm256_setzero_si256(), halfOdd = _mm256_setzero_si256();
#pragma GCC unroll 8
  for (int j = 0; j < kPairs; ++j) even[j] = odd[j] = zero;
  for (int k = 0; k < count; ++k) {
    const std::int16_t* s = inputs[k].samples + offset;
    const __m512i shift = _mm512_set1_epi32(inputs[k].shiftRight);
#pragma GCC unroll 8
    for (int j = 0; j < kPairs; ++j) {
      const __m512i x = _mm512_loadu_si512(s + 32 * j);
      even[j] = _mm512_add_epi32(even[j], _mm512_srav_epi32(_mm512_slli_epi32(x, 16), shift));
      odd[j] = _mm512_add_epi32(odd[j], _mm512_srav_epi32(_mm512_and_si512(x, highHalves), shift));
    }
    if constexpr (kHalf) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * kPairs));
      const __m256i s8 = _mm512_castsi512_si256(shift);
      halfEven = _mm256_add_epi32(halfEven, _mm256_srav_epi32(_mm256_slli_epi32(x, 16), s8));
      const __m256i oddHalf = _mm256_and_si256(x, _mm512_castsi512_si256(highHalves));
      halfOdd = _mm256_add_epi32(halfOdd, _mm256_srav_epi32(oddHalf, s8));
    }
  }
  std::uint32_t clipped = 0;
  std::int16_t* o = out + offset;
#pragma GCC unroll 8
  for (int j = 0; j < kPairs; ++j) {
    const __m512i a = Finish16(even[j], f, clipped);
    const __m512i b = Finish16(odd[j], f, clipped);
    _mm512_storeu_si512(o + 32 * j, Interleave(a, b));
  }
  if constexpr (kHalf) {
    const __m256i a = Finish8(halfEven, f, clipped);
    const __m256i b = Finish8(halfOdd, f, clipped);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32 * kPairs), Interleave(a, b));
  }
  return clipped;
}

using Piece = std::uint32_t (*)(const MixInput*, int, int, const Finishing&, std::int16_t*);

constexpr Piece kPieces[kMaxPieceChunks + 1] = {
    nullptr,       MixPiece<1>,  MixPiece<2>,  MixPiece<3>,  MixPiece<4>,  MixPiece<5>,
    MixPiece<6>,   MixPiece<7>,  MixPiece<8>,  MixPiece<9>,  MixPiece<10>, MixPiece<11>,
    MixPiece<12>,  MixPiece<13>, MixPiece<14>, MixPiece<15>};

std::uint32_t MixNarrowAvx512(const MixInput* inputs, int count, int samples, const MixFinish& finish, std::int16_t* out) {
  const Finishing f{_mm512_set1_epi32(finish.left),  _mm512_set1_epi32(finish.right),
                    _mm512_set1_epi32(finish.high), _mm512_set1_epi32(finish.low),
                    _mm512_set1_epi32(32767),       _mm512_set1_epi32(-32768)};
  std::uint32_t clipped = 0;
  for (int offset = 0; offset < samples;) {
    const int left = (samples - offset) / kMixChunk;
    const int chunks = left < kMaxPieceChunks ? left : kMaxPieceChunks;
    if (chunks == 0) break;  // not a whole chunk: outside the kernels' contract
    clipped += kPieces[chunks](inputs, count, offset, f, out);
    offset += chunks * kMixChunk;
  }
  return clipped;
}

}  // namespace

#pragma GCC pop_options

const MixKernels* Avx512MixKernels() {
  if (!ProcessorVectorFeatures().avx512) return nullptr;
  static const MixKernels kernels{"avx512", MixNarrowAvx512, BaselineMixKernels().addWide,
                                  BaselineMixKernels().finishWide};
  return &kernels;
}

}  // namespace orun
