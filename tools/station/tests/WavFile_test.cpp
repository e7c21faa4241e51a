// WAV files of the test station: a round trip, the chunks it skips, and a
// clear refusal of anything malformed, truncated or not 16-bit mono PCM.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "tests/support/TempFolder.h"
#include "tools/station/WavFile.h"

namespace orun {
namespace {

// The six samples include both ends of the 16-bit range and -1, so a mistake in sign or byte order
// changes at least one of them.
WavSound Sound() {
  WavSound sound;
  sound.sampleRateHz = 32000;
  sound.samples = {0, 1, -1, 32767, -32768, 1234};
  return sound;
}

TEST(WavFile, WritesAndReadsBackEverySample) {
  test::CTempFolder folder;
  const std::string path = folder / "sound.wav";
  ASSERT_TRUE(WriteWavFile(path, Sound()));
  WavSound read;
  std::string error;
  ASSERT_TRUE(ReadWavFile(path, read, error)) << error;
  EXPECT_EQ(read.sampleRateHz, 32000u);
  EXPECT_EQ(read.samples, Sound().samples);
  // The head takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
  // chunk's head. Six samples of two bytes add 12, which makes 56.
  EXPECT_EQ(BuildWav(Sound()).size(), 44u + 12u);
}

TEST(WavFile, SkipsChunksItDoesNotNeed) {
  std::vector<std::uint8_t> bytes = BuildWav(Sound());
  // The size field says 3 but the chunk body occupies 4 bytes, as RIFF chunks start at even
  // offsets. A reader that moved on by 3 would take the padding byte for the start of the next
  // chunk's name.
  const std::uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size, padded
  // Offset 36 is the end of the format chunk (12 + 24), so the extra chunk comes right before the
  // data chunk.
  bytes.insert(bytes.begin() + 36, std::begin(list), std::end(list));
  WavSound read;
  std::string error;
  ASSERT_TRUE(ParseWav(bytes.data(), bytes.size(), read, error)) << error;
  EXPECT_EQ(read.samples, Sound().samples);
}

TEST(WavFile, RefusesMalformedFilesWithAReason) {
  const std::vector<std::uint8_t> good = BuildWav(Sound());
  struct Row {
    const char* what;
    std::size_t offset;  // byte to change, or the length to cut to when value < 0
    // From 0 up, the byte to write at offset; -1 cuts the file there, and -2 clears the four bytes
    // from there on.
    int value;
  };
  // The offsets rely on the 44-byte head that BuildWav writes. At 16, the format chunk's size
  // drops to 8; at 40, the data size goes from 12 to 255 with only 12 bytes following. The cuts
  // fall inside the RIFF head (11), before the data chunk (36) and between its name and its size
  // (40).
  const Row rows[] = {
      {"not RIFF", 0, 'X'},       {"not WAVE", 8, 'X'},         {"not PCM", 20, 3},
      {"stereo", 22, 2},          {"8-bit", 34, 8},             {"rate 0", 24, -2},
      {"format chunk short", 16, 8}, {"data too long", 40, 0xFF}, {"truncated head", 11, -1},
      {"no data chunk", 36, -1},  {"half a chunk head", 40, -1},
  };
  for (const Row& row : rows) {
    std::vector<std::uint8_t> bytes = good;
    if (row.value == -1) {
      bytes.resize(row.offset);
    } else if (row.value == -2) {
      // The sample rate is a four-byte field, so all of it is cleared to give a rate of 0.
      std::memset(bytes.data() + row.offset, 0, 4);
    } else {
      bytes[row.offset] = static_cast<std::uint8_t>(row.value);
    }
    WavSound read;
    std::string error;
    EXPECT_FALSE(ParseWav(bytes.data(), bytes.size(), read, error)) << row.what;
    EXPECT_FALSE(error.empty()) << row.what;
  }
  WavSound read;
  std::string error;
  EXPECT_FALSE(ReadWavFile("/nonexistent/sound.wav", read, error));
  EXPECT_FALSE(error.empty());
}

TEST(WavFile, RandomBytesAreReadOrRefusedWithinTheirBounds) {
  const std::uint32_t seed = std::random_device{}();
  std::printf("WavFile random seed=%u\n", seed);
  SCOPED_TRACE(testing::Message() << "seed=" << seed);
  std::mt19937 random(seed);
  const std::vector<std::uint8_t> good = BuildWav(Sound());
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = good;
    // The good file has 56 bytes, so lengths run from 0 to 63: mostly cut short, sometimes with
    // zeros added at the end.
    bytes.resize(random() % (good.size() + 8), 0);
    // The test for empty keeps the remainder below from dividing by zero.
    for (int n = static_cast<int>(random() % 6); n > 0 && !bytes.empty(); --n)
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    WavSound read;
    std::string error;
    if (ParseWav(bytes.data(), bytes.size(), read, error)) {
      // Each sample takes two bytes, so more samples than this would mean the reader trusted a
      // size field over the real length.
      EXPECT_LE(read.samples.size() * 2, bytes.size());
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace orun
