/*
 * Changes the rate and width of one mono frame at a time, by plain integer arithmetic or through a
 * float resampler. The constructor settles which: exact ratios that have a shortcut return early
 * with empty buffers, the rest get m_input, m_output and one library state. Convert picks the
 * routine for the kind, which tries its shortcut, checks that the frame fits, loads m_input, calls
 * Resample and turns m_output back into integers. Filter history and m_primed carry over between
 * calls, so the frames of a stream must arrive in order.
 */
#include "common/codec/CAudioConversion.h"

#include <samplerate.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr std::size_t kMinBufferSamples = 2048;
// Longer inputs skip the length check in Resample.
constexpr std::size_t kCheckedInputSamples = 2048;

// Fixed line numbers name the failing path in the trace.
constexpr int kLineLinearError = 193;
// Besides naming a line, this value makes Resample print the one-line form of its length message.
constexpr int kLineLinearLength = 207;
constexpr int kLineWidenError = 277;
constexpr int kLineWidenLength = 286;
constexpr int kLineNarrowError = 354;
constexpr int kLineNarrowLength = 363;

bool IsExact(double ratio, double value) { return std::fabs(ratio - value) < 1e-9; }

// SpeexDSP's "VoIP" quality: measured against libsamplerate in bench_codecs.
constexpr int kSpeexQuality = SPEEX_RESAMPLER_QUALITY_VOIP;
constexpr int kLargestSmallTerm = 6;

// ratio as out / in with both at most kLargestSmallTerm (3/2, 1/4, ...): false otherwise.
bool SmallFraction(double ratio, int& out, int& in) {
  // The smallest denominator is tried first, so the fraction comes out in lowest terms. For 1.5,
  // in = 1 gives 1.5, which is not whole; in = 2 gives 3, so the result is 3/2.
  for (in = 1; in <= kLargestSmallTerm; ++in) {
    const double product = ratio * in;
    out = static_cast<int>(std::lround(product));
    if (out >= 1 && out <= kLargestSmallTerm && IsExact(product, out)) return true;
  }
  // Here in has run on to 7 and out holds the last rounding, so neither may be used after false.
  return false;
}

// Truncates towards zero like a plain cast, but clips instead of wrapping.
std::int16_t ClipToInt16(double value) {
  if (!(value > -32768.0)) return -32768;  // also NaN
  if (value > 32767.0) return 32767;
  return static_cast<std::int16_t>(static_cast<int>(value));
}

}  // namespace

CAudioConversion::CAudioConversion(ConversionKind kind, double ratio, std::size_t maxInputSamples, ResamplerEngine engine)
    : m_ratio(ratio), m_kind(kind) {
  // This list must match the shortcuts in the three routines below: a ratio named here without a
  // shortcut there would meet empty buffers and fail. Ratios 2 and 0.5 count for Linear16 alone,
  // because the 8-bit routines shortcut only ratio 1.
  const bool simple = IsExact(ratio, 1.0) || (kind == ConversionKind::Linear16 && (IsExact(ratio, 2.0) || IsExact(ratio, 0.5)));
  if (simple) return;
  // Written as a negated range so that NaN is refused too.
  if (!(ratio >= 1.0 / 256 && ratio <= 256)) {
    TracePrint("CAudioConversion: unsupported ratio %.4f", ratio);
    // The buffers stay empty, so the fit checks turn down any frame that has samples.
    m_usable = false;
    return;
  }
  const std::size_t inputSamples = std::max(maxInputSamples, kMinBufferSamples);
  m_input.assign(inputSamples, 0.0f);
  // Room for the whole product, whatever the ratio, plus rounding.
  m_output.assign(static_cast<std::size_t>(std::ceil(static_cast<double>(inputSamples) * ratio)) + 2, 0.0f);
  int out = 0, in = 0;
  const bool fraction = SmallFraction(ratio, out, in);
  // 48000 / 8000 is 6/1 and goes to Speex; 48000 / 44100 is about 1.088, has no such fraction and
  // goes to the sinc converter.
  m_engine = engine == ResamplerEngine::Automatic ? (fraction ? ResamplerEngine::Speex : ResamplerEngine::Sinc) : engine;
  // This also overrides a caller that forced Speex, since out and in hold no valid fraction here.
  if (m_engine == ResamplerEngine::Speex && !fraction) m_engine = ResamplerEngine::Sinc;  // Speex needs whole rates
  int error = 0;
  // For ratio 1.5 the fraction is 3/2, so the rates passed are 2000 in and 3000 out.
  if (m_engine == ResamplerEngine::Speex) {
    // Only the ratio of the two rates matters to the filter.
    m_speex = speex_resampler_init(1, static_cast<spx_uint32_t>(in * 1000), static_cast<spx_uint32_t>(out * 1000), kSpeexQuality, &error);
    if (!m_speex) {
      TracePrint("CAudioConversion: speex_resampler_init failed: %s", speex_resampler_strerror(error));
      m_usable = false;
    }
    return;
  }
  m_converter = src_new(SRC_SINC_FASTEST, 1, &error);
  if (!m_converter) {
    TracePrint("CAudioConversion: src_new failed: %s", src_strerror(error));
    m_usable = false;
  }
}

CAudioConversion::~CAudioConversion() {
  if (m_converter) src_delete(m_converter);
  if (m_speex) speex_resampler_destroy(m_speex);
}

void CAudioConversion::Reset() {
  if (m_converter) src_reset(m_converter);
  if (m_speex) speex_resampler_reset_mem(m_speex);
  // The filter starts empty again, so the next run may come up short and need its lead of zeros.
  m_primed = false;
}

std::size_t CAudioConversion::OutputSamplesFor(std::size_t inputSamples) const {
  // The small addend keeps a whole product from losing a sample to rounding: 441 x (48000 / 44100)
  // must give 480 even if the double lands just under it. A real fraction is still cut: 100
  // samples give 108, not 108.8.
  return static_cast<std::size_t>(std::floor(static_cast<double>(inputSamples) * m_ratio + 1e-9));
}

// The input is counted in samples but the capacity in bytes. 16-bit buffers are accessed through
// int16_t pointers and must be aligned for them. An empty frame also returns 0, the same as a
// failure.
std::size_t CAudioConversion::Convert(const void* input, std::size_t inputSamples, void* output, std::size_t outputCapacityBytes) {
  if (!input || !output) return 0;
  switch (m_kind) {
    case ConversionKind::Linear16:
      return ConvertLinear16(static_cast<const std::int16_t*>(input), inputSamples, static_cast<std::int16_t*>(output), outputCapacityBytes);
    case ConversionKind::Widen8To16:
      return ConvertWiden(static_cast<const std::uint8_t*>(input), inputSamples, static_cast<std::int16_t*>(output), outputCapacityBytes);
    case ConversionKind::Narrow16To8:
      return ConvertNarrow(static_cast<const std::int16_t*>(input), inputSamples, static_cast<std::uint8_t*>(output), outputCapacityBytes);
  }
  return 0;
}

long CAudioConversion::RunEngine(std::size_t n, std::size_t m, int lineError) {
  if (m_speex) {
    auto in = static_cast<spx_uint32_t>(n), out = static_cast<spx_uint32_t>(m);
    // Speex takes out as the room available and hands it back as the number of samples written.
    if (int error = speex_resampler_process_float(m_speex, 0, m_input.data(), &in, m_output.data(), &out)) {
      TracePrint("Line %d : %s", lineError, speex_resampler_strerror(error));
      return -1;
    }
    return static_cast<long>(out);
  }
  // Reached when the constructor could not create its library state.
  if (!m_converter) {
    TracePrint("Line %d : %s", lineError, "no sample rate converter");
    return -1;
  }
  SRC_DATA data{};
  data.data_in = m_input.data();
  data.data_out = m_output.data();
  data.input_frames = static_cast<long>(n);
  data.output_frames = static_cast<long>(m);
  data.src_ratio = m_ratio;
  // The stream goes on in the next frame, so the converter must keep its tail instead of flushing
  // it.
  data.end_of_input = 0;
  if (int error = src_process(m_converter, &data)) {
    TracePrint("Line %d : %s", lineError, src_strerror(error));
    return -1;
  }
  return data.output_frames_gen;
}

// The routines above the engine read exactly m samples, so a run that succeeds must leave m
// defined values in m_output, however many the library produced.
bool CAudioConversion::Resample(std::size_t n, std::size_t m, int lineError, int lineLength) {
  long produced = RunEngine(n, m, lineError);
  if (produced < 0) return false;
  if (!m_primed && produced >= 0 && static_cast<std::size_t>(produced) < m) {
    // A filter's start-up delay shortens only the first run: lead it with
    // that much silence so every frame comes out whole.
    const std::size_t shortfall = m - static_cast<std::size_t>(produced);
    // Source and destination overlap with the destination later, so the copy runs from the end. If
    // 460 of 480 samples came out, they move to 20..479 and then 0..19 are zeroed; filling first
    // would destroy samples not yet moved.
    std::copy_backward(m_output.begin(), m_output.begin() + produced, m_output.begin() + static_cast<std::ptrdiff_t>(m));
    std::fill(m_output.begin(), m_output.begin() + static_cast<std::ptrdiff_t>(shortfall), 0.0f);
    produced = static_cast<long>(m);
  }
  // Set only after the engine has run, so a library error does not use up the one padded start.
  m_primed = true;
  const double expected = static_cast<double>(n) * m_ratio;
  // For 441 samples at 48000 / 44100, 480 are expected and the tolerance is 2 x ceil(1.088) = 4: a
  // later run of 478 passes, one of 470 fails.
  const double tolerance = 2.0 * std::ceil(std::max(m_ratio, 1.0 / m_ratio));
  if (n <= kCheckedInputSamples && std::fabs(static_cast<double>(produced) - expected) > tolerance) {
    if (lineLength == kLineLinearLength) {
      TracePrint("Line %d : Bad output data length %ld should be %d ... src_ratio (x1000): %d, input_len: %d, output_len: %d",
                 lineLength, produced, static_cast<int>(expected), static_cast<int>(m_ratio * 1000),
                 static_cast<int>(n), static_cast<int>(m));
    } else {
      TracePrint("Line %d : bad output data length %ld should be %d.", lineLength, produced, static_cast<int>(expected));
      TracePrint("\tsrc_ratio  : %.4f", m_ratio);
      TracePrint("\tinput_len  : %d\toutput_len : %d", static_cast<int>(n), static_cast<int>(m));
    }
    return false;
  }
  // A short run leaves no stale samples of the previous frame behind.
  const std::size_t written = static_cast<std::size_t>(std::max(0L, produced));
  // With 478 of 480 samples produced, the last two become zero.
  if (written < m) std::fill(m_output.begin() + static_cast<std::ptrdiff_t>(written), m_output.begin() + static_cast<std::ptrdiff_t>(m), 0.0f);
  return true;
}

std::size_t CAudioConversion::ConvertLinear16(const std::int16_t* in, std::size_t n, std::int16_t* out, std::size_t capacityBytes) {
  if (IsExact(m_ratio, 2.0)) {
    if (4 * n > capacityBytes) return 0;
    // Input and output must not overlap: writing runs ahead of reading and would overwrite samples
    // still to come.
    for (std::size_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = in[i];
    return 4 * n;
  }
  if (IsExact(m_ratio, 0.5)) {
    if ((n / 2) * 2 > capacityBytes) return 0;
    // An odd last sample is dropped: 5 samples give in[0] and in[2], 4 bytes.
    for (std::size_t i = 0; i < n / 2; ++i) out[i] = in[2 * i];
    return (n / 2) * 2;
  }
  if (IsExact(m_ratio, 1.0)) {
    if (2 * n > capacityBytes) return 0;
    // memmove allows converting a frame in place.
    std::memmove(out, in, 2 * n);
    return 2 * n;
  }
  const std::size_t m = OutputSamplesFor(n);
  // Checked before the engine runs, so a frame refused here leaves the filter history untouched.
  if (n > m_input.size() || m > m_output.size() || 2 * m > capacityBytes) {
    TracePrint("Line %d : frame of %d samples does not fit", kLineLinearError, static_cast<int>(n));
    return 0;
  }
  for (std::size_t i = 0; i < n; ++i) m_input[i] = in[i];
  if (!Resample(n, m, kLineLinearError, kLineLinearLength)) return 0;
  // Filtering can overshoot the 16-bit range near loud peaks, hence the clip.
  for (std::size_t i = 0; i < m; ++i) out[i] = ClipToInt16(m_output[i]);
  return 2 * m;
}

std::size_t CAudioConversion::ConvertWiden(const std::uint8_t* in, std::size_t n, std::int16_t* out, std::size_t capacityBytes) {
  if (IsExact(m_ratio, 1.0)) {
    if (2 * n > capacityBytes) return 0;
    // 257 stretches the byte range over the full 16-bit range: 0 gives -32768 and 255 gives 65535
    // - 32768 = 32767.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(in[i] * 257 - 32768);
    return 2 * n;
  }
  const std::size_t m = OutputSamplesFor(n);
  if (n > m_input.size() || m > m_output.size() || 2 * m > capacityBytes) {
    TracePrint("Line %d : frame of %d samples does not fit", kLineWidenError, static_cast<int>(n));
    return 0;
  }
  for (std::size_t i = 0; i < n; ++i) m_input[i] = in[i];
  if (!Resample(n, m, kLineWidenError, kLineWidenLength)) return 0;
  // Bytes pass through the filter as 0..255 and are stretched afterwards. An overshoot to 256
  // would give 33024, which clips to 32767.
  for (std::size_t i = 0; i < m; ++i) out[i] = ClipToInt16(static_cast<double>(m_output[i]) * 257.0 - 32768.0);
  return 2 * m;
}

std::size_t CAudioConversion::ConvertNarrow(const std::int16_t* in, std::size_t n, std::uint8_t* out, std::size_t capacityBytes) {
  if (IsExact(m_ratio, 1.0)) {
    if (n > capacityBytes) return 0;
    // Undoes the widening exactly, as b x 257 / 257 = b. The ends -32768 and 32767 give 0 and 255.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(in[i] + 32768) / 257);
    return n;
  }
  const std::size_t m = OutputSamplesFor(n);
  if (n > m_input.size() || m > m_output.size() || m > capacityBytes) {
    TracePrint("Line %d : frame of %d samples does not fit", kLineNarrowError, static_cast<int>(n));
    return 0;
  }
  for (std::size_t i = 0; i < n; ++i) m_input[i] = in[i];
  if (!Resample(n, m, kLineNarrowError, kLineNarrowLength)) return 0;
  for (std::size_t i = 0; i < m; ++i) {
    // Clipping must come before the shift: 40000 becomes 32767 and then 255, while unclipped it
    // would wrap in 16 bits and give 28.
    const int sample = ClipToInt16(m_output[i]);
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample + 32768) / 257);
  }
  return m;
}

}  // namespace orun
