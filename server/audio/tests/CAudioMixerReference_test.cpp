// The planned, vectorised mixer against the plain one it replaced, over
// random worlds: random mix sets (some shared, some hearing everyone), gains
// and shifts across and beyond their bounds, full-scale and partial blocks,
// talkers still buffering, listeners not audio-active, prompts; the
// baseline and the best kernels alike. Every block, clip count and stop
// must be the same.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "server/audio/CAudioMixer.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "server/audio/tests/MixReference.h"

namespace orun {
namespace {

// Client numbers run from 0 to 47 throughout. A listener that hears everyone has all 48 as
// sources, itself included.
constexpr int kReferenceClients = 48;

// Each listener's prompt plays from its start, a block per cycle.
class CTestPrompts final : public IMixerPrompts {
 public:
  // Replaces any earlier prompt of this listener and starts at its first sample. An empty vector
  // counts as not playing from the outset.
  void Play(int listener, std::vector<std::int16_t> samples) { m_prompts[listener] = {std::move(samples), 0}; }
  bool IsAnyPlaying() const override {
    for (const auto& [listener, p] : m_prompts)
      if (p.position < p.samples.size()) return true;
    return false;
  }
  bool HasPromptFor(int listener) const override {
    const auto it = m_prompts.find(listener);
    return it != m_prompts.end() && it->second.position < it->second.samples.size();
  }
  // Adds to sum without moving the position, so each reader in a cycle gets the same samples until
  // Advance. With blocks of 40, a prompt of 100 samples gives 40, 40 and then 20; that short last
  // block still returns true.
  bool AddPromptsFor(int listener, std::int64_t* sum, int samples) override {
    if (!HasPromptFor(listener)) return false;
    const Prompt& p = m_prompts[listener];
    for (std::size_t i = 0; i < static_cast<std::size_t>(samples) && p.position + i < p.samples.size(); ++i)
      sum[i] += p.samples[p.position + i];
    return true;
  }
  // Positions may run past the end, to 120 for a prompt of 100 samples, which the "<" tests above
  // read as finished.
  void Advance(int samples) override {
    for (auto& [listener, p] : m_prompts) p.position += static_cast<std::size_t>(samples);
  }

 private:
  struct Prompt {
    std::vector<std::int16_t> samples;
    std::size_t position;
  };
  std::map<int, Prompt> m_prompts;
};

// One reproducible set of sessions. Each cycle needs Talk first and then CheckCycle, because Talk
// leaves behind the blocks and the talker count that CheckCycle compares with the mixer's result.
class CRandomWorld {
 public:
  // A block is 5 ms, so the rate is 200 blocks a second: 40 samples give 8,000 Hz and 240 give
  // 48,000 Hz.
  CRandomWorld(unsigned seed, int blockSamples) : m_random(seed), m_block(blockSamples) {
    const auto rate = static_cast<std::uint32_t>(blockSamples * 200);
    for (int c = 0; c < kReferenceClients; ++c) test::AudioSession(m_world, c, rate);
    for (int c = 0; c < kReferenceClients; ++c) {
      if (Chance(10)) m_world.sessions.Find(c)->OnDeactivated();
      // Up to three blocks long, so prompts run out during the six cycles, often in mid-block.
      if (Chance(15)) m_prompts.Play(c, Samples(static_cast<int>(Pick(0, 3 * blockSamples))));
    }
    Rewire();
  }

  // New mix sets, gains and shifts, then the hand-over.
  void Rewire() {
    for (int c = 0; c < kReferenceClients; ++c) {
      CClientSession& listener = *m_world.sessions.Find(c);
      // Only the mix bits are cleared. Gains from an earlier wiring stay behind for sources no
      // longer selected, and must not be heard.
      listener.MixerMixSet().SetAll(false);
      listener.InputShift() = static_cast<std::int8_t>(Chance(70) ? Pick(-2, 2) : Pick(-20, 20));
      listener.OutputShift() = static_cast<std::int8_t>(Chance(60) ? 0 : Pick(-20, 20));
      // Copies only from a lower client number, which this pass has already wired. Client 0 has
      // none, and Pick(0, -1) would be an invalid range. The input shift is not copied, so
      // listeners sharing a mix may still differ in it.
      if (c > 0 && Chance(30)) {  // the same mix as someone else
        CClientSession& other = *m_world.sessions.Find(static_cast<int>(Pick(0, c - 1)));
        listener.MixerMixSet().CopyFrom(other.MixerMixSet());
        listener.OutputShift() = other.OutputShift().load();
        for (int f = 0; f < kReferenceClients; ++f) listener.SetMixerGain(f, other.MixerGain(f));
        continue;
      }
      const bool everyone = Chance(5);
      // Zero sources leaves an empty mix, where only a prompt can be heard. Picks may repeat, so
      // 12 draws can select fewer sources, and a repeated one keeps its last gain.
      const auto sources = everyone ? kReferenceClients : Pick(0, 12);
      for (int k = 0; k < sources; ++k) {
        const auto f = static_cast<std::uint16_t>(everyone ? k : Pick(0, kReferenceClients - 1));
        listener.MixerMixSet().SetBit(f);
        // Outside the everyone case, 40% of the draws have no selector gain, 48% (80% of the other
        // 60%) lie within -3 to 3, and 12% are drawn from -20 to 20.
        const std::int8_t gain = everyone ? std::int8_t{12}
                                 : Chance(40)   ? kNoSelectorGain
                                                : static_cast<std::int8_t>(Chance(80) ? Pick(-3, 3) : Pick(-20, 20));
        listener.SetMixerGain(f, gain);
      }
    }
    test::HandOverToMixer(m_world);
  }

  // Fills every talker's receive ring for one cycle; remembers what it gave.
  void Talk() {
    // Starts every client with an empty block, which is what the reference sees for a talker that
    // is buffering or inactive.
    m_given.assign(kReferenceClients, {});
    for (int c = 0; c < kReferenceClients; ++c) {
      CClientSession& talker = *m_world.sessions.Find(c);
      CPacketRingBuffer& ring = *talker.Audio().ReceiveRing();
      ring.DisableInput();  // empties it
      ring.EnableInput();
      if (Chance(15)) {
        ring.StopOutput();  // still buffering
        continue;
      }
      ring.StartOutput();
      const int samples = Chance(70) ? m_block : static_cast<int>(Pick(0, m_block));
      const std::vector<std::int16_t> block = Samples(samples);
      ring.Write(block.data(), static_cast<std::uint32_t>(samples * 2));
      // An inactive talker's ring is filled and started all the same, but its samples are withheld
      // from the reference: the mixer has to ignore them. An active talker counts as playing even
      // when its block came out with 0 samples.
      if (talker.IsActive()) m_given[static_cast<std::size_t>(c)] = block;
      if (talker.IsActive()) ++m_playing;
    }
  }

  // Computes the reference before running the mixer, so both start from the same prompt positions.
  // A listener then falls into one of three cases: no entry in expected (not audio-active), an
  // entry without a block (nothing to hear), or a block that must match sample for sample.
  void CheckCycle(CAudioMixer& mixer) {
    std::map<int, std::optional<test::ReferenceBlock>> expected;
    std::uint32_t outputs = 0, clipped = 0;
    for (int c = 0; c < kReferenceClients; ++c) {
      CClientSession& listener = *m_world.sessions.Find(c);
      if (!listener.IsAudioActive()) continue;
      expected[c] = test::ReferenceMix(m_world.sessions, listener, m_given, &m_prompts, m_block);
      if (expected[c]) {
        ++outputs;
        clipped += expected[c]->clipped;
        // Summed over the cycles, because the mixer's ClipCount is compared as a running total,
        // while result.clippedSamples covers one cycle.
        m_clipped[c] += expected[c]->clipped;
      }
    }
    mixer.SetPrompts(&m_prompts);
    const MixCycleResult result = mixer.RunCycle(m_world.sessions, nullptr);
    EXPECT_EQ(result.outputTransfers, outputs);
    EXPECT_EQ(result.clippedSamples, clipped);
    EXPECT_EQ(result.inputTransfers, m_playing);
    // Talk only adds to this count, so it has to be back at 0 before the next cycle.
    m_playing = 0;
    for (int c = 0; c < kReferenceClients; ++c) {
      SCOPED_TRACE(testing::Message() << "listener " << c);
      CPacketRingBuffer& out = *m_world.sessions.Find(c)->Audio().SendRing();
      std::vector<std::int16_t> heard(static_cast<std::size_t>(m_block));
      std::uint32_t bytes = static_cast<std::uint32_t>(m_block * 2);
      // Takes this cycle's block out of the send ring, so that the next cycle's comparison starts
      // on its own block. bytes then tells how much was there, and 0 leaves heard empty.
      out.Read(heard.data(), bytes);
      heard.resize(bytes / 2);
      const auto it = expected.find(c);
      if (it != expected.end() && it->second) {
        EXPECT_EQ(heard, it->second->samples);
      } else {
        EXPECT_TRUE(heard.empty());
        if (it != expected.end()) {
          EXPECT_TRUE(out.IsOutputStopped()) << "nothing to hear stops the send ring";
        }
      }
      EXPECT_EQ(mixer.ClipCount(c), m_clipped[c]);
    }
  }

 private:
  // Pick gives 0 to 99, so 15 is met by the 15 values from 0 to 14.
  bool Chance(int percent) { return Pick(0, 99) < percent; }
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
  std::vector<std::int16_t> Samples(int count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    // Drawn once per block, so a whole block is of one kind. In the last kind, 0 or 1 times 65535,
    // less 32768, gives -32768 or 32767.
    const int kind = Pick(0, 3);  // quiet, loud, full scale, either extreme
    for (auto& s : samples) {
      s = static_cast<std::int16_t>(kind == 0 ? Pick(-300, 300)
                                    : kind == 1 ? Pick(-32768, 32767)
                                    : kind == 2 ? (Chance(50) ? 32767 : -32768)
                                                : Pick(0, 1) * 65535 - 32768);
    }
    return samples;
  }

  // The source of every random choice here, so a seed repeats its world. An added or removed draw
  // changes all the later ones.
  std::mt19937 m_random;
  int m_block;
  test::CSessionWorld m_world;
  CTestPrompts m_prompts;
  std::vector<std::vector<std::int16_t>> m_given;
  std::uint32_t m_playing = 0;
  std::map<int, std::uint32_t> m_clipped;
};

// Every level, so every variant this processor has is held to the
// reference; a level it lacks runs the next one down.
TEST(CAudioMixerReference, SameBitsAsThePlainMixerOverRandomWorlds) {
  for (const MixKernelLevel kernels : {MixKernelLevel::Sse2, MixKernelLevel::Avx2, MixKernelLevel::Avx512}) {
    for (const int block : {40, 80, 110, 160, 240}) {
      for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(testing::Message() << "block " << block << ", seed " << seed << ", "
                                        << CAudioMixer(block, kernels).KernelName());
        // Seeds run from 1040 to 4240 and do not depend on the kernel level, so each level faces
        // the same worlds.
        CRandomWorld world(seed * 1000 + static_cast<unsigned>(block), block);
        CAudioMixer mixer(block, kernels);
        for (int cycle = 0; cycle < 6; ++cycle) {
          // Three cycles run on each wiring. The mixer is kept across the change, so anything it
          // carried over from the old plan would show.
          if (cycle == 3) world.Rewire();
          world.Talk();
          world.CheckCycle(mixer);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// The mixer runs the kernels the dispatch chose for it, never a level the
// processor lacks.
TEST(CAudioMixerReference, RunsTheKernelsOfTheLevelItMayUse) {
  const VectorFeatures have = ProcessorVectorFeatures();
  const std::map<MixKernelLevel, std::string> names{
      {MixKernelLevel::Sse2, "sse2"}, {MixKernelLevel::Avx2, "avx2"}, {MixKernelLevel::Avx512, "avx512"}};
  for (const auto& [level, name] : names) {
    const MixKernelLevel chosen = ChooseMixKernelLevel(level, have);
    // Relies on the enum values rising with the level: the choice may step down from what was
    // asked for, but not up.
    EXPECT_LE(chosen, level);
    EXPECT_EQ(CAudioMixer(160, level).KernelName(), names.at(chosen));
  }
  EXPECT_EQ(Avx2MixKernels() != nullptr, have.avx2);
  EXPECT_EQ(Avx512MixKernels() != nullptr, have.avx512);
}

}  // namespace
}  // namespace orun
