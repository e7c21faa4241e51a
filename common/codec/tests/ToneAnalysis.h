#pragma once
// Test helpers for codec round trips: a tone generator and a measure of how
// much of a signal's energy sits at one frequency.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orun::test {

class CToneGenerator {
 public:
  CToneGenerator(double frequencyHz, double sampleRateHz, double amplitude)
      : m_step(2.0 * M_PI * frequencyHz / sampleRateHz), m_amplitude(amplitude) {}
  void Fill(std::int16_t* out, std::size_t samples) {
    for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<std::int16_t>(std::lrint(m_amplitude * std::sin(m_phase += m_step)));
  }

 private:
  double m_step;
  double m_amplitude;
  double m_phase = 0.0;
};

// Fraction (0..1) of the signal's energy at frequencyHz, from the projection
// on sine and cosine; the phase (codec delay) does not matter.
inline double ToneEnergyFraction(const std::vector<std::int16_t>& signal, double frequencyHz, double sampleRateHz) {
  double s = 0, c = 0, total = 0;
  const double step = 2.0 * M_PI * frequencyHz / sampleRateHz;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    s += signal[i] * std::sin(step * static_cast<double>(i));
    c += signal[i] * std::cos(step * static_cast<double>(i));
    total += static_cast<double>(signal[i]) * signal[i];
  }
  if (total <= 0 || signal.empty()) return 0;
  const double toneEnergy = 2.0 * (s * s + c * c) / static_cast<double>(signal.size());
  return toneEnergy / total;
}

// The same fraction taken block by block (blockSamples each; a last part
// block is left out) and summed: a pause or a skip in the signal, which
// shifts the tone's phase, costs only the block it falls in, where one
// projection over the whole signal would cancel the parts against each
// other. Blocks of whole periods of the tone keep a pure tone at 1.
inline double BlockToneEnergyFraction(const std::vector<std::int16_t>& signal, double frequencyHz, double sampleRateHz,
                                      std::size_t blockSamples) {
  double tone = 0, total = 0;
  for (std::size_t at = 0; blockSamples > 0 && at + blockSamples <= signal.size(); at += blockSamples) {
    const std::vector<std::int16_t> block(signal.begin() + static_cast<std::ptrdiff_t>(at),
                                          signal.begin() + static_cast<std::ptrdiff_t>(at + blockSamples));
    double energy = 0;
    for (std::int16_t v : block) energy += static_cast<double>(v) * v;
    tone += ToneEnergyFraction(block, frequencyHz, sampleRateHz) * energy;
    total += energy;
  }
  return total > 0 ? tone / total : 0;
}

inline double Rms(const std::vector<std::int16_t>& signal) {
  double total = 0;
  for (std::int16_t v : signal) total += static_cast<double>(v) * v;
  return signal.empty() ? 0 : std::sqrt(total / static_cast<double>(signal.size()));
}

}  // namespace orun::test
