#pragma once
// Tone markers, for codecs that do not keep samples exactly (a compressing
// codec garbles the sample markers of MarkerFrame.h). A talker of slot s
// sends, every kTonePeriodMs, a burst of kToneBurstMs of a sine at
// ToneHz(s, rate), and silence between. Each slot's frequency makes whole
// cycles in a 5 ms block, so over a whole block the tones of a group do not
// see each other; a listener finds a slot's burst in a block by the strength of
// the block at that frequency. A burst carries no number: the harness takes
// it for the talker's latest burst sent before it was heard, so latencies
// longer than the period would be read short (the period is far beyond any
// latency a working server shows).
#include <cstddef>
#include <cstdint>

#include "tools/load/MarkerFrame.h"

namespace orun {

inline constexpr int kToneBurstMs = 20;
inline constexpr int kTonePeriodMs = 240;  // a whole number of 5, 10 and 20 ms frames
inline constexpr int kToneAmplitude = 3000;  // a group's ten tones summed never clip
// The lowest rate that holds every slot's tone.
inline constexpr std::uint32_t kToneMinimumRateHz = 8000;

// From 16,000 Hz on the slots' tones are two steps of 200 Hz apart (600 to
// 4,200 Hz); below, where 4,200 Hz does not fit (G.711 at 8,000 Hz), one
// step apart (400 to 2,200 Hz, inside a telephone channel). A burst that
// covers half a block shows at a neighbour's frequency at under a third
// of its amplitude, short of the half that counts as heard.
int ToneHz(int slot, std::uint32_t rateHz);

// The frame at msIntoStream (a whole number of frames) into the talker's
// stream: its slot's tone while a burst lasts, silence otherwise.
void WriteToneFrame(std::int16_t* frame, std::size_t samples, std::uint32_t rateHz, int slot,
                    std::uint64_t msIntoStream);
// A burst begins with the frame at msIntoStream; its number counts bursts
// from 1 (wrapping past kMaxMarker).
bool ToneBurstBegins(std::uint64_t msIntoStream);
std::uint16_t ToneBurstNumber(std::uint64_t msIntoStream);

// The strength (amplitude) of the slot's tone over one block.
double ToneStrength(const std::int16_t* block, std::size_t blockSamples, std::uint32_t rateHz, int slot);

// Calls found(slot) for each slot whose tone holds at least half its
// amplitude over a whole block of the frame (once per block).
template <typename Found>
void ReadToneFrame(const std::int16_t* frame, std::size_t samples, std::size_t blockSamples, std::uint32_t rateHz,
                   Found&& found) {
  for (std::size_t block = 0; block + blockSamples <= samples; block += blockSamples)
    for (int slot = 0; slot < kMarkerSlots; ++slot)
      if (ToneStrength(frame + block, blockSamples, rateHz, slot) >= kToneAmplitude / 2.0) found(slot);
}

}  // namespace orun
