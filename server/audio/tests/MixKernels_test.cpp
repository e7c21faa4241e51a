// The dispatch of the mix kernels, and every variant this processor has
// against the plain arithmetic, over lengths beyond one mixer block (the
// AVX-512 kernel works in pieces), every input shift and output shift.
#include "server/audio/MixKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace orun {
namespace {

// Each case pairs the highest level allowed with the features the processor has, and the choice
// must satisfy both. AVX-512 allowed on a processor with AVX2 alone gives Avx2, while Sse2 as the
// limit stays Sse2 even where both features are present.
TEST(MixKernels, DispatchNeverChoosesALevelTheProcessorLacks) {
  using L = MixKernelLevel;
  struct Case {
    L highest;
    VectorFeatures have;
    L chosen;
  };
  const Case cases[] = {
      {L::Avx512, {true, true}, L::Avx512}, {L::Avx512, {true, false}, L::Avx2},  {L::Avx512, {false, false}, L::Sse2},
      {L::Avx512, {false, true}, L::Sse2},  // AVX-512 without AVX2 is no machine we know: stay on the baseline
      {L::Avx2, {true, true}, L::Avx2},     {L::Avx2, {false, true}, L::Sse2},   {L::Sse2, {true, true}, L::Sse2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "highest " << static_cast<int>(c.highest) << ", avx2 " << c.have.avx2
                                    << ", avx512 " << c.have.avx512);
    EXPECT_EQ(ChooseMixKernelLevel(c.highest, c.have), c.chosen);
  }
}

struct Reference {
  std::vector<std::int16_t> out;
  std::uint32_t clipped = 0;
};

// Places each 16-bit sample in the upper half of 32 bits, shifts it right for its input, sums in
// 64 bits, then applies the finish and clips once at the end. Two inputs of 20000 with shiftRight
// 16 sum to 40000; with left and right both 0 that gives 32767 and one clipped sample.
Reference PlainMix(const std::vector<MixInput>& inputs, int samples, const MixFinish& f) {
  Reference r;
  for (int i = 0; i < samples; ++i) {
    std::int64_t sum = 0;
    // The product fits 32 bits even for -32768, which becomes exactly -2^31. The shift comes
    // before the sum and rounds down for each input, so a kernel that summed first and shifted
    // afterwards could differ in the low bits.
    for (const MixInput& in : inputs) sum += (static_cast<std::int32_t>(in.samples[i]) * 65536) >> in.shiftRight;
    const std::int64_t v = (sum * (std::int64_t{1} << f.left)) >> f.right;
    const bool clip = v > 32767 || v < -32768;
    r.clipped += clip ? 1u : 0u;
    r.out.push_back(static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v));
  }
  return r;
}

TEST(MixKernels, EveryVariantGivesThePlainSums) {
  // The baseline is compared in each run; the wider kernels join only when their accessor returns
  // a table, so a processor without them still passes.
  std::vector<const MixKernels*> variants{&BaselineMixKernels()};
  if (Avx2MixKernels()) variants.push_back(Avx2MixKernels());
  if (Avx512MixKernels()) variants.push_back(Avx512MixKernels());
  std::mt19937 random(17);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  constexpr int kMaxSamples = 512;
  constexpr int kMaxInputs = 12;
  std::vector<std::vector<std::int16_t>> blocks(kMaxInputs, std::vector<std::int16_t>(kMaxSamples));
  for (int round = 0; round < 400; ++round) {
    const int samples = kMixChunk * pick(1, kMaxSamples / kMixChunk);
    // Zero inputs are a valid draw: the expected block is then all zeros with nothing clipped.
    std::vector<MixInput> inputs(static_cast<std::size_t>(pick(0, kMaxInputs)));
    // Narrow sums only: as the plan allows them, at most 2^31 in magnitude over the inputs.
    std::int64_t room = std::int64_t{1} << 31;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      // The loop raises the shift until a full-scale sample takes at most half the room left. The
      // first input thus gets at least 1 (2^30 of 2^31) and, if it takes that much, the second at
      // least 2, so the room never runs out.
      int shiftRight = pick(0, 31);
      while (shiftRight < 31 && (std::int64_t{32768} << 16 >> shiftRight) > room / 2) ++shiftRight;
      room -= std::int64_t{32768} << 16 >> shiftRight;
      const int kind = pick(0, 2);
      // Three kinds of signal: the full range at random, quiet values within 200 of zero, and only
      // the two extremes, -32768 and 32767, which push the sums to their limits.
      for (auto& s : blocks[k])
        s = static_cast<std::int16_t>(kind == 0 ? pick(-32768, 32767) : kind == 1 ? pick(-200, 200) : pick(0, 1) * 65535 - 32768);
      inputs[k] = MixInput{blocks[k].data(), shiftRight};
    }
    const MixFinish finish = MixFinishFor(pick(-16, 16));
    const Reference expected = PlainMix(inputs, samples, finish);
    for (const MixKernels* kernels : variants) {
      SCOPED_TRACE(testing::Message() << kernels->name << ", round " << round << ", samples " << samples);
      // One extra sample past the block holds a marker that must survive the call. The same fill
      // makes samples the kernel left unwritten show up in the comparison.
      std::vector<std::int16_t> out(static_cast<std::size_t>(samples) + 1, 0x5A5A);
      const std::uint32_t clipped =
          kernels->mixNarrow(inputs.data(), static_cast<int>(inputs.size()), samples, finish, out.data());
      EXPECT_EQ(out.back(), 0x5A5A) << "wrote past the block";
      out.pop_back();
      EXPECT_EQ(out, expected.out);
      EXPECT_EQ(clipped, expected.clipped);
      // Stops at the first failing variant, as later rounds would only repeat the report.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace orun
