#pragma once
// The WAV files of recorded prompts, read in the one layout the prompt files
// use: "RIFF", size, "WAVE", a format chunk of 16 or 18 bytes, any number of
// "LIST" chunks (skipped whole, whatever their length), then "data". Any
// other layout is refused. Only 16-bit mono PCM is accepted, so a file in
// another format is refused rather than played as noise. A data size beyond
// the file is clamped to the whole samples present.
//
// The parser keeps no state; any thread may call it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

struct PromptWave {
  std::uint16_t channels = 0;
  std::uint32_t sampleRateHz = 0;
  std::uint16_t bitsPerSample = 0;
  std::vector<std::int16_t> samples;
  bool clamped = false;  // the data size ran past the file
};

// False with a one-line reason for anything it refuses.
[[nodiscard]] bool ParsePromptWave(const std::uint8_t* bytes, std::size_t length, PromptWave& wave,
                                   std::string& error);

}  // namespace orun
