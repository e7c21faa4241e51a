/*
 * Feeds the parser WAV files built in memory, whole, cut short or mangled, and checks what it
 * accepts, what it keeps and the reason it gives for a refusal. The last test goes through files
 * on disk and the prompt source instead, to check the conversion to another sample rate. Where
 * samples are compared they are a ramp from 1, so the last value kept equals the number of samples
 * kept.
 */
#include "server/channel/PromptWaveFile.h"

#include <gtest/gtest.h>

#include <random>

#include "server/channel/CPreRecordedAudioSource.h"
#include "server/channel/tests/PromptTestSupport.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::BuildWave;
using test::Ramp;
using test::WaveLayout;

// One row of the layout table. The cut is made after the file is built, so its size fields still
// claim the full length.
struct WaveCase {
  const char* name;
  WaveLayout layout;
  std::size_t cutBytes;  // bytes taken off the end of the file
  bool accepted;
  std::size_t samples;  // when accepted
};

TEST(PromptWaveFile, ReadsTheLayoutsItHonoursAndRefusesTheRest) {
  const std::vector<std::int16_t> samples = Ramp(100);
  // With no LIST chunk and a 16-byte format chunk the file has 44 bytes of heads and 200 of
  // samples. Cutting 51 leaves 149 sample bytes, so 74 samples; cutting 206 leaves 38 bytes, which
  // end inside the "data" tag; cutting 228 leaves 16, which end right after the "fmt " tag.
  const WaveCase cases[] = {
      {"format chunk of 16 bytes", {}, 0, true, 100},
      {"format chunk of 18 bytes", {.formatBytes = 18}, 0, true, 100},
      {"a 200-byte LIST chunk is skipped whole", {.listBytes = 200}, 0, true, 100},
      {"data size beyond the file is clamped", {.dataSize = 100000}, 0, true, 100},
      {"an odd data size keeps whole samples", {.dataSize = 51}, 0, true, 25},
      {"stereo is refused", {.channels = 2}, 0, false, 0},
      {"8-bit is refused", {.bits = 8}, 0, false, 0},
      {"a compressed format is refused", {.format = 6}, 0, false, 0},
      {"a format chunk of 20 bytes is refused", {.formatBytes = 20}, 0, false, 0},
      {"a sample rate of 0 is refused", {.rateHz = 0}, 0, false, 0},
      {"no data at all", {.dataSize = 0}, 0, false, 0},
      {"truncated in the samples", {}, 51, true, 74},
      {"truncated in the data head", {}, 200 + 6, false, 0},
      {"truncated in the format chunk", {}, 200 + 8 + 20, false, 0},
  };
  for (const WaveCase& c : cases) {
    std::vector<std::uint8_t> bytes = BuildWave(samples, c.layout);
    bytes.resize(bytes.size() - c.cutBytes);
    PromptWave wave;
    std::string error;
    const bool ok = ParsePromptWave(bytes.data(), bytes.size(), wave, error);
    EXPECT_EQ(ok, c.accepted) << c.name << ": " << error;
    if (!ok || !c.accepted) continue;
    // ASSERT, since reading the first and last element below needs a vector that isn't empty.
    ASSERT_EQ(wave.samples.size(), c.samples) << c.name;
    EXPECT_EQ(wave.samples[0], 1) << c.name;
    EXPECT_EQ(wave.samples.back(), static_cast<std::int16_t>(c.samples)) << c.name;
  }
}

TEST(PromptWaveFile, NamesWhatIsWrong) {
  const std::vector<std::uint8_t> good = BuildWave(Ramp(4));
  std::vector<std::uint8_t> notRiff = good;
  notRiff[0] = 'X';
  std::vector<std::uint8_t> notWave = good;
  // Byte 8 is the first of "WAVE", after the 4-byte "RIFF" tag and the 4-byte size.
  notWave[8] = 'X';
  PromptWave wave;
  std::string error;
  EXPECT_FALSE(ParsePromptWave(notRiff.data(), notRiff.size(), wave, error));
  EXPECT_EQ(error, "not a RIFF file");
  EXPECT_FALSE(ParsePromptWave(notWave.data(), notWave.size(), wave, error));
  EXPECT_EQ(error, "RIFF file but not a wave file");
  const std::vector<std::uint8_t> stereo = BuildWave(Ramp(4), {.channels = 2});
  EXPECT_FALSE(ParsePromptWave(stereo.data(), stereo.size(), wave, error));
  EXPECT_EQ(error, "not 16-bit PCM mono");
  // The length of 100 must not lead to a read through the null pointer.
  EXPECT_FALSE(ParsePromptWave(nullptr, 100, wave, error));
}

TEST(PromptWaveFile, SurvivesRandomAndMangledInput) {
  // A fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 random(20);
  const std::vector<std::uint8_t> good = BuildWave(Ramp(40), {.listBytes = 12});
  const int rounds = test::SanitizerRounds(20000, 2000);
  for (int i = 0; i < rounds; ++i) {
    std::vector<std::uint8_t> bytes = good;
    // Odd rounds are pure noise of 0 to 119 bytes, which rarely gets past the first tag. Even
    // rounds change up to three bytes of a good file and then cut it, so they reach the later
    // chunks too.
    if (i % 2) {
      bytes.resize(random() % 120);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    } else {
      for (int k = 0; k < 3; ++k) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      // The + 1 lets the full length come up as well, so some mangled files stay uncut.
      bytes.resize(random() % (bytes.size() + 1));
    }
    PromptWave wave;
    std::string error;
    if (ParsePromptWave(bytes.data(), bytes.size(), wave, error)) {
      // Holds even when a mangled data size claims more than the file has, because of the clamp.
      EXPECT_LE(wave.samples.size() * 2, bytes.size());
      EXPECT_EQ(wave.channels, 1);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(PromptWaveFile, ConvertsAFileOfAnotherRateToTheSystemRate) {
  test::CTempFolder folder;
  // One second of a 22,050 Hz file on a 16,000 Hz server.
  std::vector<std::int16_t> tone(22050);
  // A square wave of ten samples low and ten high, about 1,100 Hz at this rate. That is well below
  // 8,000 Hz, half the target rate, so the conversion should keep it.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i / 10) % 2 ? 8000 : -8000);
  ASSERT_TRUE(test::WriteWave(folder / "tone.wav", tone, {.rateHz = 22050}));
  std::vector<std::int16_t> samples;
  ASSERT_TRUE(CPreRecordedAudioSource::LoadWaveFile(folder / "tone.wav", 16000, samples));
  EXPECT_NEAR(static_cast<double>(samples.size()), 16000.0, 64.0);
  int loud = 0;
  // Counts samples above half the tone's level; more than half of the output has to be that loud.
  for (std::int16_t s : samples) loud += std::abs(s) > 4000;
  EXPECT_GT(loud, 8000) << "the tone survives conversion";
  ASSERT_TRUE(CPreRecordedAudioSource::LoadWaveFile(folder / "tone.wav", 22050, samples));
  EXPECT_EQ(samples.size(), tone.size()) << "the same rate is taken as it is";
  EXPECT_FALSE(CPreRecordedAudioSource::LoadWaveFile(folder / "missing.wav", 16000, samples));
  // The vector still held the 22,050 samples of the load before, so a failed load must clear it.
  EXPECT_TRUE(samples.empty());
}

}  // namespace
}  // namespace orun
