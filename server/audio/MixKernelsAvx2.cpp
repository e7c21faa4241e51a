// The mixer's narrow kernel in 256-bit lanes (see MixKernels.h), compiled
// for AVX2 alone and called only where the processor has it. Nothing of the
// standard library is used here, so no inline function of another file is
// ever compiled for AVX2 by this one.
#include <immintrin.h>

#include "server/audio/MixKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace orun {
namespace {

inline __m256i Finish8(__m256i v, __m256i left, __m256i right, __m256i high, __m256i low, __m256i& clip) {
  const __m256i t = _mm256_srav_epi32(_mm256_sllv_epi32(v, left), right);
  const __m256i over = _mm256_cmpgt_epi32(v, high);
  const __m256i under = _mm256_cmpgt_epi32(low, v);
  clip = _mm256_add_epi32(clip, _mm256_add_epi32(over, under));
  return _mm256_blendv_epi8(_mm256_blendv_epi8(t, _mm256_set1_epi32(32767), over), _mm256_set1_epi32(-32768), under);
}

// Samples 0-3 and 8-11 of 16 go to lo, 4-7 and 12-15 to hi (unpacking works
// within 128-bit halves); packing lo and hi puts them back in order.
std::uint32_t MixNarrowAvx2(const MixInput* inputs, int count, int samples, const MixFinish& finish, std::int16_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i left = _mm256_set1_epi32(finish.left), right = _mm256_set1_epi32(finish.right);
  const __m256i high = _mm256_set1_epi32(finish.high), low = _mm256_set1_epi32(finish.low);
  __m256i clip = zero;
  for (int i = 0; i < samples; i += kMixChunk) {
    __m256i lo = zero, hi = zero;
    for (int k = 0; k < count; ++k) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inputs[k].samples + i));
      const __m256i shift = _mm256_set1_epi32(inputs[k].shiftRight);
      lo = _mm256_add_epi32(lo, _mm256_srav_epi32(_mm256_unpacklo_epi16(zero, x), shift));
      hi = _mm256_add_epi32(hi, _mm256_srav_epi32(_mm256_unpackhi_epi16(zero, x), shift));
    }
    const __m256i a = Finish8(lo, left, right, high, low, clip);
    const __m256i b = Finish8(hi, left, right, high, low, clip);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packs_epi32(a, b));
  }
  const __m128i sum4 = _mm_add_epi32(_mm256_castsi256_si128(clip), _mm256_extracti128_si256(clip, 1));
  const __m128i sum2 = _mm_add_epi32(sum4, _mm_shuffle_epi32(sum4, 0x4E));
  const __m128i sum1 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, 0xB1));
  return static_cast<std::uint32_t>(-_mm_cvtsi128_si32(sum1));
}

}  // namespace

#pragma GCC pop_options

const MixKernels* Avx2MixKernels() {
  if (!ProcessorVectorFeatures().avx2) return nullptr;
  static const MixKernels kernels{"avx2", MixNarrowAvx2, BaselineMixKernels().addWide, BaselineMixKernels().finishWide};
  return &kernels;
}

}  // namespace orun
