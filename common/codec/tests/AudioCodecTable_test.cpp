/*
 * Pins the codec names, frame durations and row numbering of the codec table, and the samples per
 * frame at several rates.
 */
#include "common/codec/AudioCodecTable.h"

#include <gtest/gtest.h>

#include <string>

#include "common/codec/AudioFormat.h"

namespace orun {
namespace {

TEST(AudioCodecTable, NamesAndFrameDurations) {
  EXPECT_EQ(std::string(GetAudioCodecName(10, 1)), "OPUS (Constrained Energy Lapped Transform) @ 20ms");
  EXPECT_EQ(std::string(GetAudioCodecName(10, 0)), "OPUS @ 20ms");
  EXPECT_EQ(std::string(GetAudioCodecName(0, 1)), "PCM (Pulse Code Modulation) @ 20ms ");
  EXPECT_EQ(std::string(GetAudioCodecName(12, 1)), "");
  EXPECT_EQ(std::string(GetAudioCodecName(-1, 0)), "");
  for (int number = 0; number <= 11; ++number)
    EXPECT_EQ(GetAudioCodecFrameDuration(number), number == 9 || number == 11 ? 5 : 20) << number;
  EXPECT_EQ(GetAudioCodecFrameDuration(12), 0);
  EXPECT_EQ(GetAudioCodecFrameDuration(255), 0);
  int rows = 0;
  // The row numbered 0xFF ends the table; before it the numbers must run 0, 1, 2 without gaps, so
  // a number equals its row index.
  for (const AudioCodecInfo* row = AudioCodecTable(); row->number != 0xFF; ++row) EXPECT_EQ(row->number, rows++);
  EXPECT_EQ(rows, 12);
}

TEST(AudioFormat, FrameSamplesPerRateAndDuration) {
  EXPECT_EQ(DeviceFrameSamples(16000, 20), 320u);
  EXPECT_EQ(DeviceFrameSamples(44100, 20), 882u);
  // 5 ms at 44100 Hz is 220.5 samples: the device frame rounds up to 221, while the codec frame
  // below drops the half and has 220.
  EXPECT_EQ(DeviceFrameSamples(44100, 5), 221u);
  EXPECT_EQ(DeviceFrameSamples(11025, 20), 221u);
  EXPECT_EQ(DeviceFrameSamples(48000, 5), 240u);
  EXPECT_EQ(CodecFrameSamples(44100, 5), 220u);
}

}  // namespace
}  // namespace orun
