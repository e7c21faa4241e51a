/*
 * Moves frames between the device format and the coding step of a derived codec, converting sample
 * width and rate only where they differ. Setting either format rebuilds the buffers and converters
 * of both sides, and a codec may then offer another rate for one side, which rebuilds that side
 * alone. Encode converts first and then calls EncodeFrame; Decode calls DecodeFrame, stores the
 * echo reference, runs decode-side processing and converts last. The one gain control and the one
 * voice detector are used by a single side at a time, chosen by m_decodeSideProcessing.
 */
#include "common/codec/CAudioCodecBase.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr std::uint32_t kMinRateHz = 8000;
constexpr std::uint32_t kMaxCodecRateHz = 48000;
constexpr std::uint32_t kMaxDeviceRateHz = 192000;
// Converters take a frame of at least this many samples.
constexpr std::size_t kConverterSamples = 1000;
// Room past one frame in the encode buffer, so that a conversion running slightly long can show up
// as a wrong length in Encode.
constexpr std::size_t kSpareSamples = 16;

}  // namespace

CAudioCodecBase::CAudioCodecBase(std::uint16_t frameMs) : m_frameMs(frameMs) {
  // Usable defaults until the formats are set.
  if (!SetCodecAudioFormat(1, 2, 8000)) TracePrint("ERROR: CAudioCodecBase: default codec format refused");
  // The device defaults carry a frame size of 0 because the frame duration is known only here.
  // m_deviceFormatSet stays false, so there are no converters until SetNativeAudioFormat.
  m_device.frameSamples = DeviceFrameSamples(m_device.sampleRateHz, m_frameMs);
}

CAudioCodecBase::~CAudioCodecBase() = default;

// Empty defaults let the channel forward each option without knowing whether its codec supports
// it.
void CAudioCodecBase::StoreEchoReference(const std::int16_t*, std::size_t) {}
void CAudioCodecBase::ResetEchoCanceller() {}
void CAudioCodecBase::EnableVbr(bool) {}
void CAudioCodecBase::SetEncodesMixes(bool) {}
void CAudioCodecBase::SetComplexity(std::int8_t) {}
void CAudioCodecBase::SetQuality(std::int8_t) {}

void CAudioCodecBase::EnableEchoCancellation(bool enable, std::uint16_t tailMs) {
  if (tailMs != 0) m_echoTailMs = tailMs;
  // Stored after the tail with release order, so a thread that sees this value through
  // IsEchoCancellationEnabled also sees the tail set with it.
  m_echoEnabled.store(enable, std::memory_order_release);
}

void CAudioCodecBase::EnableAutomaticGainControl(bool enable, int level) {
  // Only records the wish; SetUpGainControl makes the control. The flag also decides whether
  // OfferEncodeRate or OfferDecodeRate may leave the codec rate, so it must be set before the
  // coder is initialized.
  m_gainEnabled = enable;
  m_gainLevel = static_cast<std::int16_t>(m_frameMs == 5 ? level - 5 : level);
}

bool CAudioCodecBase::SetCodecAudioFormat(std::uint16_t channels, std::uint16_t bytesPerSample, std::uint32_t sampleRateHz) {
  // Channels and width only have to be nonzero, since mono 16-bit replaces them: a request for 2
  // channels, 1 byte and 16000 Hz succeeds and becomes 1, 2 and 16000.
  if (sampleRateHz < kMinRateHz || sampleRateHz > kMaxCodecRateHz || channels == 0 || bytesPerSample == 0) {
    TracePrint("ERROR: CAudioCodecBase::SetCodecAudioFormat: unsupported format: channels: %d, bytes: %d, rate: %d",
               channels, bytesPerSample, static_cast<int>(sampleRateHz));
    return false;
  }
  // The codec always works on mono 16-bit samples.
  m_codec.channels = 1;
  m_codec.bytesPerSample = 2;
  m_codec.sampleRateHz = sampleRateHz;
  m_codec.frameSamples = CodecFrameSamples(sampleRateHz, m_frameMs);
  // Converter ratios use the codec rate: a late codec format still gets right ones.
  RebuildEncodeSide();
  RebuildDecodeSide();
  return true;
}

bool CAudioCodecBase::SetNativeAudioFormat(std::uint16_t channels, std::uint16_t bytesPerSample, std::uint32_t sampleRateHz) {
  // All checks come before the first assignment, so a refused format leaves the current one and
  // its converters working.
  if ((bytesPerSample != 1 && bytesPerSample != 2) || sampleRateHz < kMinRateHz || sampleRateHz > kMaxDeviceRateHz || channels == 0) {
    TracePrint("ERROR: CAudioCodecBase::SetNativeAudioFormat: unsupported format: channels: %d, bytes: %d, rate: %d",
               channels, bytesPerSample, static_cast<int>(sampleRateHz));
    return false;
  }
  m_device.channels = channels;
  m_device.bytesPerSample = bytesPerSample;
  m_device.sampleRateHz = sampleRateHz;
  // The spare sample matters at 11025 Hz with 20 ms frames: 220 samples would convert to 159.6 at
  // 8000 Hz, short of the 160 a codec frame needs, while 221 give 160.4.
  m_device.frameSamples = DeviceFrameSamples(sampleRateHz, m_frameMs);
  // Must be set before the rebuilds, which make no converter without it.
  m_deviceFormatSet = true;
  RebuildEncodeSide();
  RebuildDecodeSide();
  return true;
}

// The buffer and converter of each side follow the rate its frames cross
// the coding step at; a converter exists once the device format is known.
void CAudioCodecBase::RebuildEncodeSide() {
  const std::uint32_t rate = EncodeRateHz();
  m_encodeFrameSamples = FrameSamplesAt(rate);
  m_convertBuffer.assign(m_encodeFrameSamples + kSpareSamples, 0);
  // Dropped before the early return, so a converter for an older rate cannot survive.
  m_encodeConverter.reset();
  if (!m_deviceFormatSet) return;
  // Output rate over input rate: 48000 Hz device frames for an 8000 Hz coder give 1/6, and the
  // decode side uses the inverse, 6.
  const double ratio = static_cast<double>(rate) / m_device.sampleRateHz;
  // Sized for the real frames, whatever the device rate.
  const std::size_t samples = std::max<std::size_t>(kConverterSamples, m_device.frameSamples + kSpareSamples);
  // 8-bit samples need a converter even at equal rates, because their width changes. 16-bit
  // samples at equal rates get none, which opens the direct path in Encode.
  if (m_device.bytesPerSample == 1) m_encodeConverter = std::make_unique<CAudioConversion>(ConversionKind::Widen8To16, ratio, samples);
  else if (rate != m_device.sampleRateHz) m_encodeConverter = std::make_unique<CAudioConversion>(ConversionKind::Linear16, ratio, samples);
}

void CAudioCodecBase::RebuildDecodeSide() {
  const std::uint32_t rate = DecodeRateHz();
  m_decodeBuffer.assign(2 * static_cast<std::size_t>(FrameSamplesAt(rate)), 0);
  m_decodeConverter.reset();
  if (!m_deviceFormatSet) return;
  const double ratio = static_cast<double>(m_device.sampleRateHz) / rate;
  // The converter must accept a full decode buffer: at 48000 Hz and 20 ms that is 2 * 960 = 1920
  // samples, above the minimum of 1000.
  const std::size_t samples = std::max<std::size_t>(kConverterSamples, m_decodeBuffer.size());
  if (m_device.bytesPerSample == 1) m_decodeConverter = std::make_unique<CAudioConversion>(ConversionKind::Narrow16To8, ratio, samples);
  else if (rate != m_device.sampleRateHz) m_decodeConverter = std::make_unique<CAudioConversion>(ConversionKind::Linear16, ratio, samples);
}

bool CAudioCodecBase::TakeRate(std::uint32_t offeredHz, bool processes, std::uint32_t& takenHz, CAudioConversion* converter) const {
  // The codec rate is stored as 0, so offering that same rate is not seen as a change. With a
  // 16000 Hz codec, an offer of 48000 is taken as 48000, or as 0 when the side processes its
  // frames.
  const std::uint32_t taken = processes || offeredHz == m_codec.sampleRateHz ? 0 : offeredHz;
  if (taken != takenHz) {
    takenHz = taken;
    return true;
  }
  // The converter stands in for one of the coder's own, which started afresh with it.
  if (taken != 0 && converter) converter->Reset();
  return false;
}

std::uint32_t CAudioCodecBase::OfferEncodeRate(std::uint32_t rateHz) {
  if (TakeRate(rateHz, EncodeSideProcesses(), m_encodeRateHz, m_encodeConverter.get())) RebuildEncodeSide();
  return EncodeRateHz();
}

std::uint32_t CAudioCodecBase::OfferDecodeRate(std::uint32_t rateHz) {
  // KeepsEchoReference is true by default, so only a codec that overrides it can get another
  // decode rate.
  if (TakeRate(rateHz, DecodeSideProcesses(), m_decodeRateHz, m_decodeConverter.get())) RebuildDecodeSide();
  return DecodeRateHz();
}

std::uint32_t CAudioCodecBase::CodecRateBytes(std::size_t bytes, std::uint32_t rateHz) const {
  if (rateHz == m_codec.sampleRateHz) return static_cast<std::uint32_t>(bytes);
  // 1920 bytes at 48000 Hz are 960 samples, which stand for 320 at 16000 Hz, so 640 bytes are
  // counted. Multiplying first, in 64 bits, avoids early rounding and overflow.
  return static_cast<std::uint32_t>(2 * (static_cast<std::uint64_t>(bytes / 2) * m_codec.sampleRateHz / rateHz));
}

void CAudioCodecBase::ResetDecodeConverter() {
  if (m_decodeConverter) m_decodeConverter->Reset();
}

int CAudioCodecBase::Encode(const void* deviceFrame, std::size_t deviceSamples, std::uint8_t* output, std::size_t& outputLength) {
  const std::size_t capacity = outputLength;
  // Cleared at once so that every early return reports no output; the capacity is put back just
  // before the coding step.
  outputLength = 0;
  if (!deviceFrame || !output) return 0;
  m_encoderStarted.store(true, std::memory_order_release);
  const std::size_t frameSamples = m_encodeFrameSamples;
  std::size_t convertedBytes = 0;
  std::int16_t* frame = m_convertBuffer.data();
  if (m_encodeConverter) {
    convertedBytes = m_encodeConverter->Convert(deviceFrame, deviceSamples, m_convertBuffer.data(), m_convertBuffer.size() * 2);
  } else if (deviceSamples == frameSamples) {
    // The direct read below needs a coding step that leaves the frame alone, since the buffer is
    // the caller's, and suitable alignment. Otherwise the frame is copied.
    convertedBytes = 2 * deviceSamples;
    // The step cannot change it: the frame is read where it lies (a
    // server's send ring), not copied into a buffer of each channel's own.
    if (!EncodeSideProcesses() && EncodeFrameOnlyReads() && reinterpret_cast<std::uintptr_t>(deviceFrame) % alignof(std::int16_t) == 0)
      frame = const_cast<std::int16_t*>(static_cast<const std::int16_t*>(deviceFrame));
    else std::memcpy(m_convertBuffer.data(), deviceFrame, convertedBytes);
  } else {
    convertedBytes = 2 * deviceSamples;  // not one codec frame: refused below, nothing read
  }
  // Counts the 16-bit samples going into the coder, not the compressed bytes, and does so before
  // the length check, so a refused frame is counted too.
  AddToOwnCount(m_bytesEncoded, CodecRateBytes(convertedBytes, EncodeRateHz()));
  if (convertedBytes / 2 != frameSamples) {
    TracePrint("ERROR: Sample Rate encode converted %d bytes to %d bytes.",
               static_cast<int>(deviceSamples * m_device.bytesPerSample), static_cast<int>(convertedBytes));
    return 0;
  }
  outputLength = capacity;
  const int voice = EncodeFrame(frame, output, outputLength);
  if (outputLength > capacity) outputLength = 0;  // a coding step never claims more than it was given
  return voice;
}

int CAudioCodecBase::Decode(const std::uint8_t* payload, std::size_t length, void* output, std::size_t outputCapacityBytes,
                            std::size_t& outputSamples) {
  outputSamples = 0;
  if (!output) return 0;
  const std::size_t capacity = m_decodeBuffer.size();
  // Without a converter the frame is decoded where the caller wants it when
  // that holds as much as the decode buffer would.
  const bool inPlace = !m_decodeConverter && outputCapacityBytes / 2 >= capacity &&
                       reinterpret_cast<std::uintptr_t>(output) % alignof(std::int16_t) == 0;
  std::int16_t* frame = inPlace ? static_cast<std::int16_t*>(output) : m_decodeBuffer.data();
  // Limits a count larger than the buffer, since the steps below read that many samples.
  const std::size_t samples = std::min(DecodeFrame(payload, length, frame, capacity), capacity);
  if (samples == 0) return 0;
  AddToOwnCount(m_bytesDecoded, CodecRateBytes(2 * samples, DecodeRateHz()));
  // Taken before gain control changes the frame in place. The frame is at the codec rate here,
  // because a codec that keeps the reference is not given another decode rate.
  if (KeepsEchoReference()) StoreEchoReference(frame, samples);
  int voice = 1;
  // Preprocess works on exactly one codec frame, so a decode that yields another count, such as
  // two frames, skips it and counts as voice.
  if (m_decodeSideProcessing) voice = samples == m_codec.frameSamples ? Preprocess(frame) : 1;
  if (m_decodeConverter) {
    const std::size_t bytes = m_decodeConverter->Convert(frame, samples, output, outputCapacityBytes);
    // Convert returns bytes, which equal samples for an 8-bit device. An unexpected count is only
    // traced and the samples still go to the caller; a device frame of 221 accepts 220 or 221.
    outputSamples = m_device.bytesPerSample == 1 ? bytes : bytes / 2;
    // The device frame may hold one spare sample (11025 Hz, 44100 Hz at 5 ms).
    if (outputSamples + 1 < m_device.frameSamples || outputSamples > m_device.frameSamples)
      TracePrint("***ERROR***: Sample Rate decode converted %d bytes to %d bytes.", static_cast<int>(2 * samples), static_cast<int>(bytes));
    return outputSamples ? voice : 0;
  }
  if (inPlace) {
    outputSamples = samples;
    return voice;
  }
  // Reached when the output is misaligned or smaller than the two-frame decode buffer. At 8000 Hz
  // and 20 ms the buffer holds 320 samples, so a 320-byte output comes this way and a frame of 160
  // samples just fits.
  if (2 * samples > outputCapacityBytes) {
    TracePrint("ERROR: CAudioCodecBase::Decode: %d samples do not fit the output of %d bytes", static_cast<int>(samples),
               static_cast<int>(outputCapacityBytes));
    return 0;
  }
  std::memcpy(output, m_decodeBuffer.data(), 2 * samples);
  outputSamples = samples;
  return voice;
}

int CAudioCodecBase::DecodeToBytes(const std::uint8_t* payload, std::size_t length, void* output, std::size_t outputCapacityBytes,
                                   std::size_t& outputBytes) {
  const int voice = Decode(payload, length, output, outputCapacityBytes, outputBytes);
  // Decode left a sample count here: 160 samples become 320 bytes on a 16-bit device, while for
  // 8-bit samples the count already is the byte count.
  if (m_device.bytesPerSample == 2) outputBytes *= 2;
  return voice;
}

// With decode-side processing set, the encode thread must leave the gain control and detector
// alone, as Decode's thread uses them; the frame then counts as voice.
int CAudioCodecBase::PreprocessForEncode(std::int16_t* frame) { return m_decodeSideProcessing ? 1 : Preprocess(frame); }

int CAudioCodecBase::Preprocess(std::int16_t* frame) {
  // Gain runs first, so the detector judges the adjusted frame.
  if (m_gainEnabled && m_gain.Exists()) m_gain.Run(frame);
  if (!m_vadEnabled || !m_vad.Exists()) return 1;
  const int result = m_vad.Process(static_cast<int>(m_codec.sampleRateHz), frame, m_codec.frameSamples);
  // A detector failure counts as voice, so that it cannot make speech pass for silence.
  if (result < 0) {
    if (m_vad.ShouldReportFailure()) ReportVadFailure(static_cast<int>(m_codec.sampleRateHz), static_cast<int>(m_codec.frameSamples));
    return 1;
  }
  return result;
}

void CAudioCodecBase::ReportVadFailure(int sampleRateHz, int samples) {
  TracePrint("ERROR: CAudioCodecBase::Preprocess: WebRtcVad_Process failed: Sample Rate: %d, Sample Length: %d", sampleRateHz, samples);
}

void CAudioCodecBase::SetUpGainControl() {
  if (!m_gainEnabled) return;
  // Sized from the codec format, which therefore has to be final before this call.
  if (!m_gain.Create(m_codec.frameSamples, static_cast<int>(m_codec.sampleRateHz), m_gainLevel))
    TracePrint("ERROR: CAudioCodecBase: gain control could not be set up");
}

std::uint64_t CAudioCodecBase::EncoderKeyWith(std::uint64_t settings) const {
  // Gain control and voice detection carry state from frame to frame that the key cannot describe,
  // so such an encoder is not shared.
  if (EncodeSideProcesses()) return 0;
  std::uint64_t key = 0xcbf29ce484222325ull;
  // Multiplying after each part makes the order count, so 1 channel of 2 bytes and 2 channels of 1
  // byte mix differently. The codec's sample width is left out because it is always 2.
  for (std::uint64_t part : {std::uint64_t{m_frameMs}, std::uint64_t{m_device.channels}, std::uint64_t{m_device.bytesPerSample},
                             std::uint64_t{m_device.sampleRateHz}, std::uint64_t{m_codec.channels}, std::uint64_t{m_codec.sampleRateHz},
                             settings})
    key = (key ^ part) * 0x100000001b3ull;
  // 0 is reserved for encoders that are not shared, so a mix that happens to end at 0 becomes 1.
  return key ? key : 1;
}

}  // namespace orun
