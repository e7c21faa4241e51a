/*
 * Converts between the fields of an audio settings record and slider positions counted from 0.
 * AudioSliderPosition reads a field into a position, StoreAudioSliderPosition applies the inverse
 * formula and AudioSliderText words the same position, so a changed formula must change in all
 * three. The control id selects the case, and kRows supplies the upper limit for clamping. A
 * duration between two steps shows as the lower step, and storing that position writes the lower
 * value.
 */
#include "overseer/ClientAudioSliders.h"

#include <algorithm>
#include <cstdio>


namespace orun {
namespace {

using namespace audio_slider;

// The last number is the highest position, and with the offsets below it fixes the value range:
// quality 0..10 less 8 is -8..+2, and gain control 0..31 less 8 is -8..+23.
constexpr AudioSliderRow kRows[] = {
    {kQuality, "Audio Encode Quality", 1081, 1076, 1023, 10},
    {kComplexity, "Audio Encode Complexity", 1082, 1078, 1024, 9},
    {kJitter, "Jitter Buffer Size", 0, 1070, 1038, 10},
    {kSilence, "Silence Suppression Time", 0, 1068, 1039, 10},
    {kResequencer, "Packet Resequencer Depth", 0, 1072, 1040, 9},
    {kCaptureBuffer, "Audio Capture Buffer Size", 1135, 1084, 1026, 9},
    {kTimeSlice, "Audio Time Slice Per Packet", 1137, 1066, 1021, 4},
    {kAgcLevel, "Automatic Gain Control Level", 1155, 1064, 1041, 31},
    {kInputGain, "Audio Input Level Gain (Pre-Mix)", 0, 1061, 1042, 6},
    {kOutputGain, "Audio Output Level Gain (Post-Mix)", 0, 1062, 1043, 6},
    {kSpeakerDim, "Speakerphone Speaker Dim Reduction", 0, 1080, 1044, 7},
    {kEchoTail, "Echo Cancellation Tail Length", 1156, 1074, 1037, 5},
};

constexpr int kQualityOffset = 8, kComplexityOffset = 1, kAgcOffset = 8, kGainOffset = 3, kDbPerStep = 6;
constexpr int kCaptureStepMs = 5, kEchoStepMs = 50, kSilenceStepMs = 100;

// The record keeps signed values in unsigned bytes. A quality of 0xFE must read as -2 and give
// position 6; read as 254 it would clamp to 10.
int Signed8(std::uint8_t byte) { return static_cast<std::int8_t>(byte); }
std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value); }

std::string Format(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// "Standard" at 0, else the value with its sign.
std::string SignedText(int value) { return value == 0 ? "Standard" : Format("%+d", value); }

}  // namespace

std::span<const AudioSliderRow> AudioSliderRows() { return kRows; }

// Points into the constant table, so the result stays valid; null for an unknown id.
const AudioSliderRow* FindAudioSlider(int id) {
  for (const AudioSliderRow& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

int AudioSliderPosition(int id, const tagAudioSettings& r, int frameMs) {
  int position = 0;
  switch (id) {
    case kQuality: position = Signed8(r.encodingQuality) + kQualityOffset; break;
    case kComplexity: position = Signed8(r.encodingComplexity) + kComplexityOffset; break;
    case kJitter:
      // With 20 ms frames, a stored 60 ms shows at position 3.
      position = (r.flags & kJitterBufferSizeAutomatic) || frameMs == 0 ? 0 : r.jitterBufferSizeMs / frameMs;
      break;
    case kSilence: position = r.silenceSuppressionTimeMs / kSilenceStepMs; break;
    case kResequencer: position = r.packetResequencerDepth - 1; break;
    // Position 0 is one step, not zero: 25 ms gives 25 / 5 - 1 = 4, and storing 4 writes 25 again.
    // A stored 0 gives -1, which the clamp raises to 0.
    case kCaptureBuffer: position = r.captureBufferSizeMs / kCaptureStepMs - 1; break;
    case kTimeSlice: position = r.framesPerPacket - 1; break;
    case kAgcLevel: position = static_cast<std::int16_t>(r.agcThreshold) + kAgcOffset; break;
    case kInputGain: position = Signed8(r.inputLevelGainStep) + kGainOffset; break;
    case kOutputGain: position = Signed8(r.outputLevelGainStep) + kGainOffset; break;
    case kSpeakerDim: position = r.speakerDimReductionStep; break;
    case kEchoTail: position = (r.echoCancellationTailLength - kEchoStepMs) / kEchoStepMs; break;
    // Must return here, since FindAudioSlider would give null for this id below. Each case above
    // has a row in kRows, and a new case needs one too.
    default: return 0;
  }
  return std::clamp(position, 0, FindAudioSlider(id)->maximum);
}

// Does not clamp, so the caller must pass a position within the slider's range. An unknown id
// leaves the record unchanged.
void StoreAudioSliderPosition(int id, int p, tagAudioSettings& r, int frameMs) {
  switch (id) {
    case kQuality: r.encodingQuality = Byte(p - kQualityOffset); break;
    case kComplexity: r.encodingComplexity = Byte(p - kComplexityOffset); break;
    case kJitter:
      // Position 0 only switches to automatic and keeps the old size; a higher position clears the
      // flag.
      SetFlag(r.flags, kJitterBufferSizeAutomatic, p == 0);
      // Without a frame length the size stays as it is.
      if (p > 0 && frameMs > 0) r.jitterBufferSizeMs = static_cast<std::uint16_t>(frameMs * p);
      break;
    case kSilence: r.silenceSuppressionTimeMs = static_cast<std::uint16_t>(p * kSilenceStepMs); break;
    case kResequencer: r.packetResequencerDepth = Byte(p + 1); break;
    case kCaptureBuffer: r.captureBufferSizeMs = static_cast<std::uint16_t>(p * kCaptureStepMs + kCaptureStepMs); break;
    case kTimeSlice: r.framesPerPacket = Byte(p + 1); break;
    // Keeps the sign in 16 bits: position 0 is -8, stored as 0xFFF8, which AudioSliderPosition
    // casts back.
    case kAgcLevel: r.agcThreshold = static_cast<std::uint16_t>(static_cast<std::int16_t>(p - kAgcOffset)); break;
    case kInputGain: r.inputLevelGainStep = Byte(p - kGainOffset); break;
    case kOutputGain: r.outputLevelGainStep = Byte(p - kGainOffset); break;
    case kSpeakerDim: r.speakerDimReductionStep = Byte(p); break;
    case kEchoTail: r.echoCancellationTailLength = static_cast<std::uint16_t>(p * kEchoStepMs + kEchoStepMs); break;
    default: break;
  }
}

std::string AudioSliderText(int id, int p, int frameMs) {
  switch (id) {
    case kQuality: return SignedText(p - kQualityOffset);
    case kComplexity: return SignedText(p - kComplexityOffset);
    case kAgcLevel: return SignedText(p - kAgcOffset);
    case kJitter: return p == 0 ? "Automatic" : Format("%d ms", frameMs * p);
    case kSilence: return p == 0 ? "Off" : Format("%d ms", p * kSilenceStepMs);
    case kResequencer: return Format("%d packets", p + 1);
    case kCaptureBuffer: return Format("%d ms", p * kCaptureStepMs + kCaptureStepMs);
    // Position 2 with 20 ms frames reads "60 ms". Without a frame length it reads "0 ms".
    case kTimeSlice: return Format("%d ms", frameMs * (p + 1));
    case kInputGain:
    case kOutputGain: {
      const int db = (p - kGainOffset) * kDbPerStep;
      return Format(db > 0 ? "+%d dB" : "%d dB", db);
    }
    // Position 7, the slider's maximum, reads "Mute" instead of -42 dB; 1 to 6 read -6 to -36 dB.
    case kSpeakerDim: return p == 0 ? "None" : p == 7 ? "Mute" : Format("-%d dB", p * kDbPerStep);
    case kEchoTail: return Format("%d ms", p * kEchoStepMs + kEchoStepMs);
    default: return {};
  }
}

}  // namespace orun
