// Helper of the system tests: makes and compares the WAV files the test
// stations speak and record.
//   wav_check noise RATE MS SEED OUT   pseudo-random speech stand-in (no period)
//   wav_check contains HEARD SPOKEN MIN
//       HEARD, apart from silence, is made of stretches of SPOKEN, sample
//       for sample and in order (a block lost on a loaded machine starts a
//       new stretch), each at least kMinStretch samples, MIN samples in all
//   wav_check silent FILE              no sample other than 0
//   wav_check tone FILE HZ MIN_MS
//       FILE holds a tone of HZ (within 10 %) for at least MIN_MS in all,
//       counted in 100 ms blocks by their zero crossings, so silence, gaps
//       and the ends of a call around the tone do not count against it
// Exit code 0 when the check holds, 1 when not, 2 for a usage error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/station/WavFile.h"

namespace {

bool Read(const char* path, orun::WavSound& sound) {
  std::string error;
  if (orun::ReadWavFile(path, sound, error)) return true;
  std::printf("%s: %s\n", path, error.c_str());
  return false;
}

int Noise(std::uint32_t rate, std::uint32_t ms, std::uint32_t seed, const char* out) {
  orun::WavSound sound;
  sound.sampleRateHz = rate;
  sound.samples.resize(static_cast<std::size_t>(rate) * ms / 1000);
  std::uint32_t state = seed | 1;
  for (auto& sample : sound.samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::int16_t>(static_cast<std::int32_t>(state >> 16) % 12000 + 100);  // never 0
  }
  return orun::WriteWavFile(out, sound) ? 0 : 1;
}

constexpr std::size_t kMinStretch = 40;  // 5 ms at 8 kHz

int Contains(const char* heardPath, const char* spokenPath, std::size_t minimum) {
  orun::WavSound heard;
  orun::WavSound spoken;
  if (!Read(heardPath, heard) || !Read(spokenPath, spoken)) return 1;
  const auto& h = heard.samples;
  const auto& s = spoken.samples;
  std::size_t matched = 0;
  std::size_t stretches = 0;
  auto from = s.begin();  // stretches come in the order spoken
  for (std::size_t i = 0; i < h.size();) {
    if (h[i] == 0) {
      ++i;
      continue;
    }
    const std::size_t probe = std::min(kMinStretch, h.size() - i);
    const auto at = std::search(from, s.end(), h.begin() + static_cast<std::ptrdiff_t>(i),
                                h.begin() + static_cast<std::ptrdiff_t>(i + probe));
    if (probe < kMinStretch || at == s.end()) {
      std::printf("%s: sample %zu is not part of %s (after %zu stretches)\n", heardPath, i, spokenPath, stretches);
      return 1;
    }
    std::size_t n = 0;
    while (i + n < h.size() && at + static_cast<std::ptrdiff_t>(n) != s.end() && h[i + n] == at[static_cast<std::ptrdiff_t>(n)]) ++n;
    i += n;
    from = at + static_cast<std::ptrdiff_t>(n);
    matched += n;
    ++stretches;
  }
  std::printf("%s: %zu samples unchanged from %s in %zu stretch(es)\n", heardPath, matched, spokenPath, stretches);
  if (matched < minimum) {
    std::printf("%s: only %zu samples (%zu expected)\n", heardPath, matched, minimum);
    return 1;
  }
  return 0;
}

int Silent(const char* path) {
  orun::WavSound sound;
  if (!Read(path, sound)) return 1;
  const auto loud = std::count_if(sound.samples.begin(), sound.samples.end(), [](std::int16_t s) { return s != 0; });
  std::printf("%s: %zu samples, %zu not silent\n", path, sound.samples.size(), static_cast<std::size_t>(loud));
  return loud == 0 ? 0 : 1;
}

constexpr std::uint32_t kToneBlockMs = 100;

int Tone(const char* path, int hz, int minimumMs) {
  orun::WavSound sound;
  if (!Read(path, sound)) return 1;
  const std::size_t block = sound.sampleRateHz * kToneBlockMs / 1000;
  // Two crossings a period: 2 * hz * 100 ms / 1000 ms per block.
  const int expected = 2 * hz * static_cast<int>(kToneBlockMs) / 1000;
  int toneMs = 0;
  for (std::size_t at = 0; block > 0 && at + block <= sound.samples.size(); at += block) {
    int crossings = 0;
    for (std::size_t i = at + 1; i < at + block; ++i) crossings += (sound.samples[i - 1] < 0) != (sound.samples[i] < 0);
    if (std::abs(crossings - expected) * 10 <= expected) toneMs += static_cast<int>(kToneBlockMs);
  }
  const std::size_t totalMs = sound.sampleRateHz ? sound.samples.size() * 1000 / sound.sampleRateHz : 0;
  std::printf("%s: %d ms of %d Hz in %zu ms\n", path, toneMs, hz, totalMs);
  return toneMs >= minimumMs ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "noise" && argc == 6)
    return Noise(static_cast<std::uint32_t>(std::atoi(argv[2])), static_cast<std::uint32_t>(std::atoi(argv[3])),
                 static_cast<std::uint32_t>(std::atoi(argv[4])), argv[5]);
  if (verb == "contains" && argc == 5) return Contains(argv[2], argv[3], static_cast<std::size_t>(std::atoll(argv[4])));
  if (verb == "silent" && argc == 3) return Silent(argv[2]);
  if (verb == "tone" && argc == 5) return Tone(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  std::fprintf(stderr, "usage: wav_check noise RATE MS SEED OUT | contains HEARD SPOKEN MIN | silent FILE | "
                       "tone FILE HZ MIN_MS\n");
  return 2;
}
