/*
 * Makes each slot's sine bursts and measures how strongly a block holds them. Writing and
 * measuring both take the frequency from ToneHz, so the two sides must use the same slot and
 * sample rate.
 */
#include "tools/load/MarkerTone.h"

#include <cmath>
#include <numbers>

namespace orun {

int ToneHz(int slot, std::uint32_t rateHz) {
  constexpr int kStepHz = 200;  // one cycle in 5 ms
  return rateHz >= 16000 ? (3 + 2 * slot) * kStepHz : (2 + slot) * kStepHz;
}

void WriteToneFrame(std::int16_t* frame, std::size_t samples, std::uint32_t rateHz, int slot,
                    std::uint64_t msIntoStream) {
  const bool on = msIntoStream % kTonePeriodMs < kToneBurstMs && slot >= 0 && slot < kMarkerSlots && rateHz > 0;
  // Radians per sample: slot 0 at 8000 Hz has 400 Hz, so pi / 10, or two cycles in a block of 40
  // samples.
  const double step = on ? 2 * std::numbers::pi * ToneHz(slot, rateHz) / rateHz : 0;
  // A frame holds whole blocks, so each starts at phase 0.
  for (std::size_t i = 0; i < samples; ++i)
    frame[i] = on ? static_cast<std::int16_t>(std::lround(kToneAmplitude * std::sin(step * static_cast<double>(i)))) : 0;
}

bool ToneBurstBegins(std::uint64_t msIntoStream) { return msIntoStream % kTonePeriodMs == 0; }

std::uint16_t ToneBurstNumber(std::uint64_t msIntoStream) {
  // The modulo comes before the + 1, so numbers run 1 to kMaxMarker and are never 0; 500 ms gives
  // 500 / 240 + 1 = 3.
  return static_cast<std::uint16_t>(msIntoStream / kTonePeriodMs % kMaxMarker + 1);
}

double ToneStrength(const std::int16_t* block, std::size_t blockSamples, std::uint32_t rateHz, int slot) {
  // Goertzel's recurrence at the slot's frequency.
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * ToneHz(slot, rateHz) / rateHz);
  double s1 = 0;
  double s2 = 0;
  for (std::size_t i = 0; i < blockSamples; ++i) {
    const double s0 = block[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // For a sine of amplitude A in whole cycles over N samples this is (A * N / 2) squared, hence
  // the scaling by 2 / N below. Rounding can bring it just under 0, which the square root must not
  // see.
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  return blockSamples > 0 ? 2 * std::sqrt(power > 0 ? power : 0) / static_cast<double>(blockSamples) : 0;
}

}  // namespace orun
