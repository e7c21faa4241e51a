#pragma once
// The audio settings dialog's sliders: their controls, ranges, the values
// their positions store, the position a stored value shows and the value
// texts. The frame length (ms) of the selected codec scales the jitter
// buffer and the time slice; 0 (no codec) never divides.
#include <span>
#include <string>

#include "common/records/ClientRecords.h"

namespace orun {

struct AudioSliderRow {
  int id = 0;
  const char* label = "";
  int labelId = 0;    // 0 without an id
  int valueText = 0;  // the value text left of the slider
  int marker = 0;
  int maximum = 0;    // positions 0..maximum
};

namespace audio_slider {
inline constexpr int kQuality = 1075, kComplexity = 1077, kJitter = 1069, kSilence = 1067, kResequencer = 1071,
                     kCaptureBuffer = 1083, kTimeSlice = 1065, kAgcLevel = 1063, kInputGain = 1059,
                     kOutputGain = 1060, kSpeakerDim = 1079, kEchoTail = 1073;
}

std::span<const AudioSliderRow> AudioSliderRows();
const AudioSliderRow* FindAudioSlider(int id);

// The position a record's value shows (clamped to the slider's range).
int AudioSliderPosition(int id, const tagAudioSettings& record, int frameMs);
// Writes a position's value into the record.
void StoreAudioSliderPosition(int id, int position, tagAudioSettings& record, int frameMs);
std::string AudioSliderText(int id, int position, int frameMs);

}  // namespace orun
