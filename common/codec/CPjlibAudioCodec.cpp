/*
 * Drives one framework codec instance for both directions. Whichever initialiser runs first
 * creates the instance under its lock; the coding methods then use it without that lock, so
 * initialisation has to finish before coding starts. Encoding removes echo and preprocesses the
 * frame before the instance codes it, while decoding parses a packet and joins up to two frames.
 */
#include "common/codec/CPjlibAudioCodec.h"

#include <algorithm>

#include "common/log/Trace.h"

namespace orun {
namespace {

// Serialises the framework's creation and release for the whole process.
std::mutex& FrameworkLock() {
  // A function-local static is built on first use, so the lock exists even for a codec constructed
  // during static initialisation.
  static std::mutex lock;
  return lock;
}

}  // namespace

CPjlibAudioCodec::CPjlibAudioCodec(std::uint16_t frameMs, const char* codecName)
    : CSpeexAudioCodec(frameMs), m_name(codecName ? codecName : "") {
  if (m_name.size() > kMaxNameChars) m_name.resize(kMaxNameChars);
  std::lock_guard lock(FrameworkLock());
  if (PjStatus status = PjCreateCodecFramework()) ReportError("PjCreateCodecFramework()", status);
}

CPjlibAudioCodec::~CPjlibAudioCodec() {
  // The instance goes before this object gives up its hold on the framework that made it.
  if (m_instance) PjDestroyCodecInstance(m_instance, m_param);
  std::lock_guard lock(FrameworkLock());
  PjDestroyCodecFramework();
}

void CPjlibAudioCodec::ReportError(const char* operation, PjStatus status) {
  const char* text = PjStatusText(status);
  // The framework's own log gets the error only at a level above 2; the trace gets it regardless.
  if (PjGetLogLevel() > 2) PjLog(1, "CPjlibAudioCodec", "%s error: %s", operation, text);
  TracePrint("%s error: %s", operation, text);
}

bool CPjlibAudioCodec::CreateInstance(long* threadBlock, PjThreadHandle* thread, bool applyModify) {
  std::lock_guard lock(m_instanceMutex);
  // The second initialiser finds the first one's instance and shares it.
  if (m_instance) return true;
  PjRegisterThread(threadBlock, thread);
  const unsigned rate = CodecFormat().sampleRateHz;
  if (PjStatus status = PjCreateCodecInstance(&m_instance, m_name.c_str(), rate, &m_param)) {
    TracePrint("ERROR: CPjlibAudioCodec: codec %s at %u Hz cannot be created: %s", m_name.c_str(), rate, PjStatusText(status));
    // With both pointers null again, a later initialisation can retry and the coding methods
    // return 0 meanwhile.
    m_instance = nullptr;
    m_param = nullptr;
    return false;
  }
  if (applyModify) {
    m_param->vad = false;
    // A refused Modify is only reported; the instance is kept and initialisation still succeeds.
    if (PjStatus status = m_instance->Modify(*m_param)) ReportError("m_pPjMediaCodec->op->modify()", status);
  }
  return true;
}

bool CPjlibAudioCodec::InitializeEncoder() {
  PrepareEncoderSide();
  // With decode-side processing, PrepareDecoderSide sets up the gain control instead.
  if (!m_decodeSideProcessing) SetUpGainControl();
  return CreateInstance(m_encodeThreadBlock.data(), &m_encodeThread, true);
}

bool CPjlibAudioCodec::InitializeDecoder() {
  PrepareDecoderSide();
  return CreateInstance(m_decodeThreadBlock.data(), &m_decodeThread, false);
}

int CPjlibAudioCodec::EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) {
  // outputLength brings in the room in bytes and takes out the coded size, which stays 0 on every
  // early return.
  const std::size_t capacity = outputLength;
  outputLength = 0;
  PjRegisterThread(m_encodeThreadBlock.data(), &m_encodeThread);
  // The result may be the echo canceller's own buffer, so from here on frame need not be the
  // caller's.
  frame = CancelEcho(frame);
  const int voice = PreprocessForEncode(frame);
  if (!m_instance) return 0;
  PjFrame input{frame, 2 * CodecFormat().frameSamples, 0};
  PjFrame encoded{output, 0, 0};
  if (PjStatus status = m_instance->Encode(input, capacity, encoded)) {
    ReportError("m_pPjMediaCodec->op->encode()", status);
    return 0;
  }
  outputLength = encoded.size;
  return voice;
}

std::size_t CPjlibAudioCodec::DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) {
  PjRegisterThread(m_decodeThreadBlock.data(), &m_decodeThread);
  if (!payload || length == 0 || !m_instance) return 0;
  // The limit holds for the whole packet: with 160 samples, two 80-sample frames both fit, but a
  // first frame of 160 leaves no room for a second.
  capacity = std::min<std::size_t>(capacity, CodecFormat().frameSamples);  // one frame per packet
  std::array<PjFrame, kMaxFramesPerPacket> frames{};
  unsigned count = kMaxFramesPerPacket;
  if (PjStatus status = m_instance->Parse(payload, length, 0, count, frames.data())) {
    ReportError("m_pPjMediaCodec->op->parse()", status);
    return 0;
  }
  // Parse has room for four frames, but a packet of three or four is dropped whole.
  if (count != 1 && count != 2) return 0;
  PjFrame first{frame, 0, 0};
  if (PjStatus status = m_instance->Decode(frames[0], capacity * 2, first)) {
    ReportError("m_pPjMediaCodec->op->decode()", status);
    return 0;
  }
  std::size_t samples = first.size / 2;
  if (count == 2) {
    // The second frame follows the first's samples, when it still fits.
    PjFrame second{frame + samples, 0, 0};
    // If the second frame fails, the first one's samples are still returned.
    if (PjStatus status = m_instance->Decode(frames[1], (capacity - samples) * 2, second))
      ReportError("m_pPjMediaCodec->op->decode()", status);
    else
      samples += second.size / 2;
  }
  return samples;
}

}  // namespace orun
