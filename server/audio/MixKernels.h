#pragma once
// The mixer's arithmetic on one block, in vector form:
//
//   sum[i]  = sum over inputs k of (samples_k[i] << 16) >> shiftRight_k
//             (= samples_k[i] shifted by 16 - shiftRight_k, exactly: an arithmetic
//              shift of the sample placed in the high half of a 32-bit lane)
//   out[i]  = sum[i] shifted by the output shift, saturated to 16 bits;
//             every saturated sample counts as clipped
//
// Narrow: 32-bit sums, for a listener whose shifted sources cannot overflow
// them (CMixPlan::wide tells). Wide: 64-bit sums, one input at a time (also
// for prompts, which add into them), then a finish of its own.
// Block lengths given to the kernels are whole multiples of kMixChunk; the
// inputs and the sums hold that many samples (zeros past the block's end).
//
// SSE2 is the baseline of the processor; AVX2 and AVX-512 kernels are chosen
// at run time where the processor (and, for AVX-512, the system) has them.
// All give the same bits.
#include <cstdint>

namespace orun {

inline constexpr int kMixChunk = 16;

struct MixInput {
  const std::int16_t* samples;
  std::int32_t shiftRight;  // 0..31: 16 - the source's shift (a shift of -16 acts as -15 on 16-bit samples)
};

struct MixFinish {
  std::int32_t left = 0;     // output shift, as two non-negative counts
  std::int32_t right = 0;
  std::int32_t high = 32767;   // sums above high or below low clip
  std::int32_t low = -32768;
};
MixFinish MixFinishFor(int outputShift);  // outputShift within -16..16

inline std::int32_t ShiftRightFor(int sourceShift) { return sourceShift <= -16 ? 31 : 16 - sourceShift; }

struct MixKernels {
  const char* name;
  // Sums count inputs over samples, finishes them into out; returns the clipped samples.
  std::uint32_t (*mixNarrow)(const MixInput* inputs, int count, int samples, const MixFinish& finish, std::int16_t* out);
  // Adds one input into 64-bit sums.
  void (*addWide)(std::int64_t* sums, const MixInput& input, int samples);
  // Finishes 64-bit sums into out and zeroes them; returns the clipped samples.
  std::uint32_t (*finishWide)(std::int64_t* sums, int samples, const MixFinish& finish, std::int16_t* out);
};

enum class MixKernelLevel { Sse2, Avx2, Avx512 };

struct VectorFeatures {
  bool avx2 = false;
  bool avx512 = false;  // F, BW and VL, with the system saving their registers
};
VectorFeatures ProcessorVectorFeatures();
// The highest level at most highest that have offers.
MixKernelLevel ChooseMixKernelLevel(MixKernelLevel highest, const VectorFeatures& have);

const MixKernels& BaselineMixKernels();  // SSE2
const MixKernels* Avx2MixKernels();      // null where the processor has no AVX2
const MixKernels* Avx512MixKernels();    // null where the processor has no AVX-512
// The best kernels of this processor at most highest.
const MixKernels& BestMixKernels(MixKernelLevel highest = MixKernelLevel::Avx512);

}  // namespace orun
