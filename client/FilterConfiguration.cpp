/*
 * Picks the audio values that depend on the server's version or the client options, and applies a
 * FilterConfiguration to the two audio filters. The configure functions take codec, dimStep and
 * voiceActivityMs as they stand, so these must be worked out beforehand. The transmit filter is
 * configured first, because it yields the codec that the receive filter's echo cancellation is
 * given. In both functions result carries the first nonzero code past the remaining steps to the
 * return.
 */
#include "client/FilterConfiguration.h"

#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "common/base/CSoftwareVersion.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
constexpr int kSpeexCodec = 1;
constexpr int kOldServerDimStep = 2;

bool ServerOlderThan(std::uint32_t packed, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  CSoftwareVersion version;
  version.SetPacked(packed);
  return version.IsOlderThan(a, b, c, d);
}

// Logs one configuration step's failure; the code is passed on.
int Step(int result, const char* text) {
  // Zero means success and traces nothing.
  if (result != 0) TraceError(kCode, "%s", text);
  return result;
}

}  // namespace

// A 2.1.0-91 server gets codec 1 even when audio.codec is 3; a 2.1.0-92 server gets 3.
int CodecForServer(std::uint32_t serverPackedVersion, const tagAudioSettings& audio) {
  return ServerOlderThan(serverPackedVersion, 2, 1, 0, 92) ? kSpeexCodec : audio.codec;
}

// This threshold is later than the codec's: a 2.1.0-100 server gets the settings' codec but still
// dim step 2.
int DimStepForServer(std::uint32_t serverPackedVersion, const tagAudioSettings& audio) {
  return ServerOlderThan(serverPackedVersion, 2, 1, 0, 103) ? kOldServerDimStep : audio.speakerDimReductionStep;
}

// Just the exact value 1 is translated; 0 and 2 pass through as 0 and 2.
int VoiceActivityMs(std::uint16_t optionMs) { return optionMs == 1 ? 100 : optionMs; }

// Steps already applied are not undone, so a nonzero return can leave tx partly configured.
// echoReference is written only if the codec step is reached; after an earlier failure it keeps
// the caller's value.
int ConfigureTransmitFilter(CAudioTxFilter& tx, const FilterConfiguration& c, CAudioCodec*& echoReference,
                            const std::function<int()>& afterCodec) {
  const tagAudioSettings& a = c.audio;
  int result = Step(tx.SetDebugInfo(false, c.logName), "ERROR: Unable to configure Tx Debug Info");
  if (result == 0) result = tx.SetInputDeviceName(c.inputDeviceName);
  if (result == 0) result = Step(tx.SetSocket(c.socket), "ERROR: Unable to configure Tx Socket");
  if (result == 0)
    result = Step(tx.SetEncodedAudioFormat(1, 2, a.encodeSampleRateHz), "ERROR: Unable to configure Tx Encoded Audio Format");
  if (result == 0)
    result = Step(tx.SetAutomaticGainControl(a.agcEnable != 0, a.agcThreshold),
                  "ERROR: Unable to configure Tx Automatic Gain Control");
  if (result == 0)
    result = Step(tx.SetSilenceSuppressionTime(a.silenceSuppressionTimeMs),
                  "ERROR: Unable to configure Tx Silence Suppression Time");
  if (result == 0)
    result = Step(tx.SetVoiceActivityDetectionTime(c.voiceActivityMs),
                  "ERROR: Unable to configure Tx Voice Activity Detection Time");
  if (result == 0)
    result = Step(tx.SetVariableBitRate(a.variableBitRate != 0), "ERROR: Unable to configure Tx Variable Bit Rate");
  if (result == 0)
    result = Step(tx.SetFramesPerPacket(a.framesPerPacket), "ERROR: Unable to configure Tx Frames Per Packet");
  if (result == 0)
    result = Step(tx.SetEncodingComplexity(a.encodingComplexity), "ERROR: Unable to configure Tx Encoding Complexity");
  if (result == 0)
    result = Step(tx.SetEncodingQuality(a.encodingQuality), "ERROR: Unable to configure Tx Encoding Quality");
  if (result == 0)
    result = Step(tx.SetEchoCancellation(a.echoCancellation != 0, a.echoCancellationTailLength),
                  "ERROR: Unable to configure Tx Echo Cancellation");
  if (result == 0) result = Step(tx.SetEncryption(a.encryptionMethod), "ERROR: Unable to configure Tx Encryption");
  if (result == 0) {
    // Starts null, so a codec step that fails without setting it leaves echoReference null and not
    // pointing at an earlier codec.
    CAudioCodec* channel = nullptr;
    result = Step(tx.SetAudioCodec(c.codec, channel), "ERROR: Unable to configure Tx Audio Codec");
    echoReference = channel;
  }
  // An empty function tests false, so the default argument skips the hook. A nonzero code from the
  // hook also skips the input level and the client id.
  if (result == 0 && afterCodec) result = afterCodec();
  if (result == 0) result = tx.SetAudioInputLevel(c.inputLevel);
  if (result == 0) result = Step(tx.SetClientId(c.clientId), "ERROR: Unable to configure Tx Client Id");
  return result;
}

// Sample rate, frames per packet, encryption method and codec come from the same fields of c as on
// the transmit side, so both calls need matching configurations for the two directions to agree.
int ConfigureReceiveFilter(CAudioRxFilter& rx, const FilterConfiguration& c, CAudioCodec* echoReference,
                           const std::function<int()>& afterCodec) {
  const tagAudioSettings& a = c.audio;
  const char* name = c.logName.c_str();
  int result = rx.SetDebugInfo(false, c.logName);
  // Step takes a finished text, so the lines that carry the log name are traced directly.
  if (result != 0) TraceError(kCode, "{%s}: ERROR: Unable to configure Rx Debug Info", name);
  if (result == 0) {
    result = rx.SetOutputDeviceName(c.outputDeviceName);
    if (result != 0) TraceError(kCode, "{%s}: ERROR: Unable to configure Output Device Name", name);
  }
  // Automatic sizing is a single bit of flags; the size in milliseconds is passed either way.
  if (result == 0)
    result = Step(rx.SetJitterBufferSize((a.flags & kJitterBufferSizeAutomatic) != 0, a.jitterBufferSizeMs),
                  "ERROR: Unable to configure Rx Jitter Buffer Size");
  if (result == 0)
    result = Step(rx.SetFramesPerPacket(a.framesPerPacket), "ERROR: Unable to configure Rx Frames Per Packets");
  if (result == 0)
    result = Step(rx.SetPacketResequencerDepth(a.packetResequencerDepth),
                  "ERROR: Unable to configure Rx Packet Resequencer Depth");
  if (result == 0) result = Step(rx.SetSocket(c.socket), "ERROR: Unable to configure Rx Socket");
  if (result == 0)
    result = Step(rx.SetEncodedAudioFormat(1, 2, a.encodeSampleRateHz), "ERROR: Unable to configure Rx Encoded Audio Format");
  if (result == 0)
    result = Step(rx.SetEchoCancellation(a.echoCancellation != 0, echoReference),
                  "ERROR: Unable to configure Rx Echo Cancellation");
  if (result == 0) result = Step(rx.SetEncryption(a.encryptionMethod), "ERROR: Unable to configure Rx Encryption");
  if (result == 0) result = Step(rx.SetAudioCodec(c.codec), "ERROR: Unable to configure Rx Audio Codec");
  if (result == 0 && afterCodec) result = afterCodec();
  // Takes c.dimStep, not a.speakerDimReductionStep, just as the codec step takes c.codec: the raw
  // settings would bypass the values chosen for an old server.
  if (result == 0)
    result = Step(rx.SetSpeakerDimReductionStep(c.dimStep), "ERROR: Unable to configure Rx Speaker Dim Reduction Step");
  return result;
}

}  // namespace orun
