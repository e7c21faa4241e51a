#pragma once
// 16-bit mono PCM WAV files: what the test station speaks and what it
// records. The reader walks the RIFF chunks (skipping any it does not need)
// and checks every chunk length against the bytes it has; it accepts only
// 16-bit mono PCM.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

struct WavSound {
  std::uint32_t sampleRateHz = 0;
  std::vector<std::int16_t> samples;
};

// False with a one-line reason for anything but a whole 16-bit mono PCM file.
[[nodiscard]] bool ParseWav(const std::uint8_t* bytes, std::size_t length, WavSound& sound, std::string& error);
[[nodiscard]] bool ReadWavFile(const std::string& path, WavSound& sound, std::string& error);
// The canonical 44-byte header and the samples.
std::vector<std::uint8_t> BuildWav(const WavSound& sound);
[[nodiscard]] bool WriteWavFile(const std::string& path, const WavSound& sound);

}  // namespace orun
