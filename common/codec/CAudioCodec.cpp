/*
 * Makes the codec that a codec number selects and passes every call of one stream on to it, with
 * an optional cipher around the coding. Encode lets the codec write into the caller's buffer and
 * enciphers the bytes there; both decode forms first decipher into a buffer of the channel and
 * hand that to the codec. When the codec could not be made, the calls do nothing or give false or
 * 0. The two directions have separate cipher contexts, but SetEncryption rekeys both, so it must
 * not overlap with coding in either one.
 */
#include "common/codec/CAudioCodec.h"

#include <new>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CNoAudioCodec.h"
#include "common/codec/COpusCodec.h"
#include "common/codec/CPjlibAudioCodec.h"
#include "common/codec/PayloadKeySetting.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

// A failed allocation of the codec object gives an empty pointer instead of an exception, which is
// why the forwarders below test m_codec.
std::unique_ptr<CAudioCodecBase> MakeCodec(int number) {
  const std::uint16_t ms = GetAudioCodecFrameDuration(number);
  switch (number) {
    case kAudioCodecSpeex: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CSpeexAudioCodec(ms));
    case kAudioCodecG722: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CPjlibAudioCodec(ms, "G722"));
    case kAudioCodecIlbc: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CPjlibAudioCodec(ms, "iLBC"));
    case kAudioCodecPcmu: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CPjlibAudioCodec(ms, "PCMU"));
    case kAudioCodecPcma: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CPjlibAudioCodec(ms, "PCMA"));
    case kAudioCodecGsm: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CPjlibAudioCodec(ms, "GSM"));
    case kAudioCodecSpeex2: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CPjlibAudioCodec(ms, "SPEEX"));
    case kAudioCodecG7221: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CPjlibAudioCodec(ms, "G7221"));
    case kAudioCodecPcm5Ms: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CNoAudioCodec(ms));
    case kAudioCodecOpus20Ms:
    case kAudioCodecOpus5Ms: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) COpusCodec(ms));
    // An unknown number still yields a working channel, as does kAudioCodecPcm20Ms, which has no
    // case of its own. The duration is looked up again because ms belongs to the number that was
    // passed in.
    default: return std::unique_ptr<CAudioCodecBase>(new (std::nothrow) CNoAudioCodec(GetAudioCodecFrameDuration(kAudioCodecPcm20Ms)));
  }
}

}  // namespace

CAudioCodec::CAudioCodec(int codecNumber) : m_number(codecNumber), m_codec(MakeCodec(codecNumber)) {
  if (!m_codec) TracePrint("ERROR: CAudioCodec: codec %d could not be created", codecNumber);
  // The codec's constructor has already set default formats, so the size is valid before any
  // set-up call: 8000 Hz with 20 ms frames gives 160 samples of 2 bytes, 320 bytes.
  KeepNativeFrameBytes();
}

// Has to run after each change of the device format, or GetNativeFrameBytes keeps giving the old
// size.
void CAudioCodec::KeepNativeFrameBytes() {
  m_nativeFrameBytes = m_codec ? m_codec->NativeFormat().frameSamples * m_codec->NativeFormat().bytesPerSample : 0;
}

// The cipher contexts wipe their key schedules as they go.
CAudioCodec::~CAudioCodec() = default;

bool CAudioCodec::SetEncryption(std::uint8_t mode, const std::uint8_t* key, std::size_t keyLength) {
  const PayloadCipherMode cipherMode = mode == 0 ? PayloadCipherMode::Off : (mode == 1 ? PayloadCipherMode::Aes128 : PayloadCipherMode::Aes256);
  const std::size_t needed = cipherMode == PayloadCipherMode::Aes128 ? 16 : kPayloadKeyBytes;
  // Tested before anything is changed, so a refusal leaves the earlier mode and keys in force. A
  // 16-byte key passes for mode 1 but not for mode 2; with the cipher off a shorter key is
  // accepted. Without a key, keyLength is ignored.
  if (key && (keyLength > kPayloadKeyBytes || (cipherMode != PayloadCipherMode::Off && keyLength < needed))) {
    TracePrint("ERROR: CAudioCodec::SetEncryption: a key of %d bytes is refused", static_cast<int>(keyLength));
    return false;
  }
  // SetKey gets a bare pointer and no length, so it is always given the full-size array, even when
  // the caller's key is shorter.
  PayloadKey material = key ? PayloadKey{} : DefaultPayloadKey();
  if (key) std::copy(key, key + keyLength, material.begin());
  // Keeps the number as passed: mode 7 runs as AES-256, yet EncryptionMode returns 7.
  m_cipherMode = mode;
  m_encipher.SetKey(cipherMode, material.data());
  m_decipher.SetKey(cipherMode, material.data());
  material.fill(0);
  return true;
}

int CAudioCodec::Encode(const void* samples, std::size_t sampleCount, std::uint8_t* output, std::size_t& outputLength) {
  if (!m_codec) {
    // On entry outputLength is the capacity; left alone, the caller would take it for the length
    // of an encoded frame.
    outputLength = 0;
    return 0;
  }
  const int voice = m_codec->Encode(samples, sampleCount, output, outputLength);
  // The test is on the length and not on voice, because a frame judged silent (0) may still have
  // produced bytes that must go out enciphered. Counter mode keeps the length, so the transform
  // can work in place.
  if (m_encipher.IsOn() && outputLength > 0) m_encipher.Transform(output, outputLength, output);
  return voice;
}

bool CAudioCodec::Decipher(const std::uint8_t*& payload, std::size_t length) {
  // Null has to stay null: pointed at m_deciphered, a lost frame would reach the codec as data.
  if (!payload || !m_decipher.IsOn()) return true;  // a lost frame stays lost
  if (length > m_deciphered.size()) {
    TracePrint("ERROR: CAudioCodec::Decode: payload of %d bytes refused", static_cast<int>(length));
    return false;
  }
  // The received bytes are const, so the result goes to the channel's own buffer, which the next
  // deciphered frame overwrites.
  m_decipher.Transform(payload, length, m_deciphered.data());
  payload = m_deciphered.data();
  return true;
}

int CAudioCodec::Decode(const std::uint8_t* payload, std::size_t length, void* output, std::size_t outputCapacityBytes,
                        std::size_t& outputSamples) {
  outputSamples = 0;
  // An oversized payload ends here and is not passed on as a lost frame, so the codec's state does
  // not move.
  if (!m_codec || !Decipher(payload, length)) return 0;
  return m_codec->Decode(payload, length, output, outputCapacityBytes, outputSamples);
}

int CAudioCodec::DecodeToBytes(const std::uint8_t* payload, std::size_t length, void* output, std::size_t outputCapacityBytes,
                               std::size_t& outputBytes) {
  outputBytes = 0;
  if (!m_codec || !Decipher(payload, length)) return 0;
  return m_codec->DecodeToBytes(payload, length, output, outputCapacityBytes, outputBytes);
}

bool CAudioCodec::SetNativeAudioFormat(std::uint16_t channels, std::uint16_t bytesPerSample, std::uint32_t sampleRateHz) {
  const bool set = m_codec && m_codec->SetNativeAudioFormat(channels, bytesPerSample, sampleRateHz);
  // Runs after a refusal too; the codec then still has its former format and the same size
  // results.
  KeepNativeFrameBytes();
  return set;
}
bool CAudioCodec::SetCodecAudioFormat(std::uint16_t channels, std::uint16_t bytesPerSample, std::uint32_t sampleRateHz) {
  return m_codec && m_codec->SetCodecAudioFormat(channels, bytesPerSample, sampleRateHz);
}
bool CAudioCodec::InitializeEncoder() { return m_codec && m_codec->InitializeEncoder(); }
bool CAudioCodec::InitializeDecoder() { return m_codec && m_codec->InitializeDecoder(); }
void CAudioCodec::EnableVbr(bool enable) {
  if (m_codec) m_codec->EnableVbr(enable);
}
void CAudioCodec::SetEncodesMixes(bool enable) {
  if (m_codec) m_codec->SetEncodesMixes(enable);
}
void CAudioCodec::SetComplexity(std::int8_t offset) {
  if (m_codec) m_codec->SetComplexity(offset);
}
void CAudioCodec::SetQuality(std::int8_t offset) {
  if (m_codec) m_codec->SetQuality(offset);
}
void CAudioCodec::SetSilenceSuppressionTime(std::uint16_t ms) {
  if (m_codec) m_codec->SetSilenceSuppressionTime(ms);
}
void CAudioCodec::EnableEchoCancellation(bool enable, std::uint16_t tailMs) {
  if (m_codec) m_codec->EnableEchoCancellation(enable, tailMs);
}
void CAudioCodec::SetEchoReference(CAudioCodec* channel) {
  // A channel named as its own reference is stored as null. The codec keeps a plain pointer, so
  // the other channel must outlive its use.
  if (m_codec) m_codec->SetEchoReference(channel == this ? nullptr : channel);
}
void CAudioCodec::EnableVoiceActivityDetection(bool enable) {
  if (m_codec) m_codec->EnableVoiceActivityDetection(enable);
}
void CAudioCodec::EnableAutomaticGainControl(bool enable, int level) {
  if (m_codec) m_codec->EnableAutomaticGainControl(enable, level);
}
void CAudioCodec::SetDecodeSideProcessing(bool enable) {
  if (m_codec) m_codec->SetDecodeSideProcessing(enable);
}
std::uint16_t CAudioCodec::GetFrameDuration() const { return m_codec ? m_codec->FrameDurationMs() : 0; }
std::uint32_t CAudioCodec::GetNativeFrameSamples() const { return m_codec ? m_codec->NativeFormat().frameSamples : 0; }
std::uint32_t CAudioCodec::BytesDecoded() const { return m_codec ? m_codec->BytesDecoded() : 0; }
std::uint64_t CAudioCodec::EncoderSetupKey() const {
  if (!m_codec || m_encipher.IsOn()) return 0;
  const std::uint64_t key = m_codec->EncoderSetupKey();
  // A codec key of 0 must stay 0, or an encoder that cannot be shared would look shareable. The
  // low bit is set after the multiplication, so no other key ends up as 0: key 4 with codec number
  // 4 gives 0 from the exclusive or, 0 times the factor, then 1.
  return key ? (key ^ static_cast<std::uint64_t>(m_number)) * 0x100000001b3ull | 1 : 0;
}

std::uint32_t CAudioCodec::BytesEncoded() const { return m_codec ? m_codec->BytesEncoded() : 0; }

}  // namespace orun
