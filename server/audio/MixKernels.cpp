/*
 * Holds the SSE2 narrow kernel, the 64-bit loops that all kernel tables use, and the choice of a
 * table for the running processor. MixFinishFor turns an output shift into shift counts and
 * clipping limits. The narrow kernels test their sums against those limits before shifting, while
 * FinishWide shifts first and compares the 64-bit result.
 */
#include "server/audio/MixKernels.h"

#include <emmintrin.h>

namespace orun {
namespace {

// Four 32-bit sums -> shifted and saturated, counting each clipped lane in clip (as -1s).
inline __m128i Finish4(__m128i v, const MixFinish& f, __m128i& clip) {
  // The left shift may overflow a lane, but only where v is beyond a limit, and such lanes are
  // replaced below.
  const __m128i t = _mm_sra_epi32(_mm_sll_epi32(v, _mm_cvtsi32_si128(f.left)), _mm_cvtsi32_si128(f.right));
  const __m128i high = _mm_cmpgt_epi32(v, _mm_set1_epi32(f.high));
  const __m128i low = _mm_cmpgt_epi32(_mm_set1_epi32(f.low), v);
  clip = _mm_add_epi32(clip, _mm_add_epi32(high, low));
  const __m128i limits = _mm_or_si128(_mm_and_si128(high, _mm_set1_epi32(32767)), _mm_and_si128(low, _mm_set1_epi32(-32768)));
  return _mm_or_si128(_mm_andnot_si128(_mm_or_si128(high, low), t), limits);
}

inline std::uint32_t ClippedIn(__m128i clip) {
  alignas(16) std::int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), clip);
  return static_cast<std::uint32_t>(-(lanes[0] + lanes[1] + lanes[2] + lanes[3]));
}

std::uint32_t MixNarrowSse2(const MixInput* inputs, int count, int samples, const MixFinish& finish, std::int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  __m128i clip = zero;
  for (int i = 0; i < samples; i += 8) {
    __m128i lo = zero, hi = zero;
    for (int k = 0; k < count; ++k) {
      // Eight samples are loaded per step, so samples must be a multiple of 8; interleaving below
      // zeros puts each sample in the high half of its lane.
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inputs[k].samples + i));
      const __m128i shift = _mm_cvtsi32_si128(inputs[k].shiftRight);
      lo = _mm_add_epi32(lo, _mm_sra_epi32(_mm_unpacklo_epi16(zero, x), shift));
      hi = _mm_add_epi32(hi, _mm_sra_epi32(_mm_unpackhi_epi16(zero, x), shift));
    }
    const __m128i a = Finish4(lo, finish, clip);
    const __m128i b = Finish4(hi, finish, clip);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
  }
  return ClippedIn(clip);
}

// The 64-bit path is rare (large positive shifts, prompts): plain loops.
void AddWide(std::int64_t* sums, const MixInput& input, int samples) {
  // The product fits 32 bits even at the extreme: -32768 * 65536 is exactly -2^31.
  for (int i = 0; i < samples; ++i) sums[i] += (static_cast<std::int32_t>(input.samples[i]) * 65536) >> input.shiftRight;
}

std::uint32_t FinishWide(std::int64_t* sums, int samples, const MixFinish& finish, std::int16_t* out) {
  std::uint32_t clipped = 0;
  for (int i = 0; i < samples; ++i) {
    const std::int64_t v = (sums[i] * (std::int64_t{1} << finish.left)) >> finish.right;
    const bool high = v > 32767, low = v < -32768;
    clipped += static_cast<std::uint32_t>(high) + static_cast<std::uint32_t>(low);
    out[i] = static_cast<std::int16_t>(high ? 32767 : low ? -32768 : v);
    // Leaves the sums ready for the next block's AddWide calls.
    sums[i] = 0;
  }
  return clipped;
}

}  // namespace

MixFinish MixFinishFor(int outputShift) {
  MixFinish f;
  if (outputShift >= 0) {
    f.left = outputShift;
    // For shift 2 the limits are 8191 and -8192: 8191 becomes 32764, whereas 8192 would become
    // 32768 and clips.
    f.high = 32767 >> outputShift;
    f.low = -(32768 >> outputShift);
  } else {
    f.right = -outputShift;
    // Computed in 64 bits because at shift -16 the bound is 2^31; after the subtraction it just
    // fits. For shift -1 the limits are 65535 and -65536.
    f.high = static_cast<std::int32_t>((std::int64_t{32768} << f.right) - 1);
    f.low = static_cast<std::int32_t>(-(std::int64_t{32768} << f.right));
  }
  return f;
}

const MixKernels& BaselineMixKernels() {
  static const MixKernels kernels{"sse2", MixNarrowSse2, AddWide, FinishWide};
  return kernels;
}

VectorFeatures ProcessorVectorFeatures() {
  // libgcc's answers for AVX-512 include whether the system saves the registers.
  static const VectorFeatures features{
      __builtin_cpu_supports("avx2") != 0,
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")};
  return features;
}

MixKernelLevel ChooseMixKernelLevel(MixKernelLevel highest, const VectorFeatures& have) {
  // AVX2 is required too, since the AVX-512 kernel is compiled with both enabled.
  if (highest >= MixKernelLevel::Avx512 && have.avx512 && have.avx2) return MixKernelLevel::Avx512;
  if (highest >= MixKernelLevel::Avx2 && have.avx2) return MixKernelLevel::Avx2;
  return MixKernelLevel::Sse2;
}

const MixKernels& BestMixKernels(MixKernelLevel highest) {
  // The dereferences below rely on the level being chosen from the same cached features that the
  // two getters test before returning null.
  switch (ChooseMixKernelLevel(highest, ProcessorVectorFeatures())) {
    case MixKernelLevel::Avx512: return *Avx512MixKernels();
    case MixKernelLevel::Avx2: return *Avx2MixKernels();
    case MixKernelLevel::Sse2: break;
  }
  return BaselineMixKernels();
}

}  // namespace orun
