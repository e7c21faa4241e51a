#pragma once
// Converts one frame of mono samples between two sample rates and sample
// widths: 8-bit unsigned (128 is silence) or 16-bit signed. Ratios 2 and 0.5
// of 16-bit samples repeat or drop samples. The ratios of small whole
// numbers that the system's rates give all day (8<->32, 16<->48, 32<->48,
// 8<->48 kHz, and 2 and 0.5 of 8-bit samples) run through SpeexDSP's
// polyphase resampler at its voice quality; every other ratio (44.1 kHz
// devices) through libsamplerate's fastest sinc converter, which costs
// several times as much for no audible gain in voice (figures in
// docs/performance.md). Both keep their filter history between frames.
// Sample values cross to float and back unscaled.
//
// Buffers are allocated once at construction, sized for the largest frame
// given then; Convert allocates nothing.
// Threads: one object belongs to one stream and is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

struct SRC_STATE_tag;
struct SpeexResamplerState_;

namespace orun {

enum class ConversionKind : std::int32_t {
  Widen8To16 = 0,   // unsigned 8-bit in, signed 16-bit out
  Narrow16To8 = 1,  // signed 16-bit in, unsigned 8-bit out
  Linear16 = 2,     // signed 16-bit in and out
};

// Which library resamples: Automatic is SpeexDSP for ratios of small whole
// numbers and libsamplerate otherwise; the others force one (benchmarks).
enum class ResamplerEngine : std::uint8_t { Automatic, Sinc, Speex };

class CAudioConversion {
 public:
  // ratio is output rate / input rate. maxInputSamples below 2048 still
  // gets room for 2048 input samples.
  CAudioConversion(ConversionKind kind, double ratio, std::size_t maxInputSamples,
                   ResamplerEngine engine = ResamplerEngine::Automatic);
  ~CAudioConversion();
  CAudioConversion(const CAudioConversion&) = delete;
  CAudioConversion& operator=(const CAudioConversion&) = delete;

  // Converts inputSamples samples (bytes for Widen8To16) into output, which
  // holds outputCapacityBytes. Returns the bytes written; 0 on any failure
  // (traced), which leaves the converter's history as it was.
  std::size_t Convert(const void* input, std::size_t inputSamples, void* output, std::size_t outputCapacityBytes);
  // Forgets the converter's history (after a lost frame).
  void Reset();

  double Ratio() const { return m_ratio; }
  ConversionKind Kind() const { return m_kind; }
  // False when the resampler could not be set up; Convert then fails.
  bool IsUsable() const { return m_usable; }
  // The library that resamples; Automatic when none is needed.
  ResamplerEngine Engine() const { return m_engine; }
  // Output samples that inputSamples produce: floor(inputSamples x ratio).
  std::size_t OutputSamplesFor(std::size_t inputSamples) const;

 private:
  // Runs the resampler over m_input[0..n); the result is in m_output[0..m).
  bool Resample(std::size_t n, std::size_t m, int lineError, int lineLength);
  // Frames produced, or -1 after tracing the library's error.
  long RunEngine(std::size_t n, std::size_t m, int lineError);
  std::size_t ConvertLinear16(const std::int16_t* in, std::size_t n, std::int16_t* out, std::size_t capacityBytes);
  std::size_t ConvertWiden(const std::uint8_t* in, std::size_t n, std::int16_t* out, std::size_t capacityBytes);
  std::size_t ConvertNarrow(const std::int16_t* in, std::size_t n, std::uint8_t* out, std::size_t capacityBytes);

  std::vector<float> m_input;
  std::vector<float> m_output;
  double m_ratio;
  ConversionKind m_kind;
  ResamplerEngine m_engine = ResamplerEngine::Automatic;
  SRC_STATE_tag* m_converter = nullptr;
  SpeexResamplerState_* m_speex = nullptr;
  bool m_usable = true;
  bool m_primed = false;  // the converter has run since construction or Reset
};

}  // namespace orun
