/*
 * Holds the fixed codec table and answers questions about names, frame durations and usable sample
 * rates from it. Each lookup by number goes through Find. For a number not in the table the name
 * and duration come back empty or 0, while both CanCreateAudioCodec forms fall back to the 20 ms
 * PCM row, which must therefore stay in the table.
 */
#include "common/codec/AudioCodecTable.h"

#include <cstddef>
#include <iterator>

namespace orun {
namespace {

// Bit n stands for entry n of kAudioCodecRatesHz, so k24 = 4 is bit 2, 24000 Hz. Changing the
// order there means changing these too.
constexpr std::uint8_t k8 = 1, k16 = 2, k24 = 4, k32 = 8, k48 = 16;
constexpr std::uint8_t kAnyRate = k8 | k16 | k24 | k32 | k48;  // PCM copies, Opus resamples what it has no mode for
constexpr std::uint8_t kSpeexRates = k8 | k16 | k32;             // its narrow, wide and ultra-wide modes

// A row with rates 0 still has a name and a duration but cannot be created. The 0xFF row must stay
// last, as the search has no other bound.
constexpr AudioCodecInfo kTable[] = {
    {0, "PCM (Pulse Code Modulation) @ 20ms ", "PCM @ 20ms", 20, kAnyRate},
    {1, "Speex (Code Excited Linear Prediction)", "Speex CELP", 20, kSpeexRates},
    {2, "G.722 (Adaptive Differential PCM)", "G.722 ADPCM", 20, k16},
    {3, "iLBC (Internet Low Bit Rate)", "iLBC", 20, 0},
    {4, "G.711 u-Law (Logarithmic PCM)", "G.711 u-Law PCM", 20, k8},
    {5, "G.711 A-Law (Logarithmic PCM)", "G.711 A-Law PCM", 20, k8},
    {6, "GSM (Global System for Mobile)", "GSM", 20, k8},
    {7, "Speex #2 (Code Excited Linear Prediction)", "Speex CELP", 20, kSpeexRates},
    {8, "G.722.1 (Adaptive Differential PCM)", "G.722.1 ADPCM", 20, 0},
    {9, "PCM (Pulse Code Modulation) @ 5ms", "PCM @ 5ms", 5, kAnyRate},
    {10, "OPUS (Constrained Energy Lapped Transform) @ 20ms", "OPUS @ 20ms", 20, kAnyRate},
    {11, "OPUS (Constrained Energy Lapped Transform) @ 5ms", "OPUS @ 5ms", 5, kAnyRate},
    {0xFF, "", "", 0, 0},
};

const AudioCodecInfo* Find(int number) {
  // The end row is never compared, so 255 gives nullptr and not the empty row.
  for (const AudioCodecInfo* row = kTable; row->number != 0xFF; ++row)
    if (row->number == number) return row;
  return nullptr;
}

}  // namespace

const AudioCodecInfo* AudioCodecTable() { return kTable; }

const char* GetAudioCodecName(int number, int longName) {
  const AudioCodecInfo* row = Find(number);
  if (!row) return "";
  return longName == 1 ? row->longName : row->shortName;
}

std::uint16_t GetAudioCodecFrameDuration(int number) {
  const AudioCodecInfo* row = Find(number);
  return row ? row->frameMs : 0;
}

bool CanCreateAudioCodec(int number) {
  const AudioCodecInfo* row = Find(number);
  // Number 200 is not listed and answers as PCM, true; number 3 is listed without rates, false.
  return (row ? row : Find(kAudioCodecPcm20Ms))->rates != 0;
}

bool CanCreateAudioCodec(int number, int rateHz) {
  const AudioCodecInfo* row = Find(number);
  const std::uint8_t rates = (row ? row : Find(kAudioCodecPcm20Ms))->rates;
  // For codec 1 the mask is 1 + 2 + 8 = 11: 32000 Hz is bit 3 (8) and passes, 24000 Hz is bit 2
  // (4) and fails. A rate outside the list, such as 44100, matches no entry and ends in false.
  for (std::size_t n = 0; n < std::size(kAudioCodecRatesHz); ++n)
    if (kAudioCodecRatesHz[n] == rateHz) return (rates & (1u << n)) != 0;
  return false;
}

}  // namespace orun
