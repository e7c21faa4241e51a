#pragma once
// The codec numbers of the system, their names and frame durations, and
// at which sample rates this build can create them. Every audio stream is
// tagged with one of these numbers on both ends; every door that stores a
// client's codec and rate asks CanCreateAudioCodec, so no setting names a
// combination no stream can run.
#include <cstdint>

namespace orun {

enum AudioCodecNumber : std::uint8_t {
  kAudioCodecPcm20Ms = 0,  // also what any unlisted number means
  kAudioCodecSpeex = 1,
  kAudioCodecG722 = 2,
  kAudioCodecIlbc = 3,
  kAudioCodecPcmu = 4,
  kAudioCodecPcma = 5,
  kAudioCodecGsm = 6,
  kAudioCodecSpeex2 = 7,
  kAudioCodecG7221 = 8,
  kAudioCodecPcm5Ms = 9,
  kAudioCodecOpus20Ms = 10,
  kAudioCodecOpus5Ms = 11,
};

// The rates a client's AUDIO_ENCODE_SAMPLE_RATE_IN_HZ takes; any other
// rate makes no stream.
inline constexpr int kAudioCodecRatesHz[] = {8000, 16000, 24000, 32000, 48000};

struct AudioCodecInfo {
  std::uint8_t number;     // 0xFF ends the table
  const char* longName;    // UTF-8
  const char* shortName;   // UTF-8
  std::uint16_t frameMs;
  std::uint8_t rates;      // bit n: can be created at kAudioCodecRatesHz[n]; 0: no library for it here
};

// The rows in order, ended by a row whose number is 0xFF.
const AudioCodecInfo* AudioCodecTable();

// The long name when longName is 1, else the short name; "" for an unknown number.
const char* GetAudioCodecName(int number, int longName);
// 20 or 5; 0 for an unknown number.
std::uint16_t GetAudioCodecFrameDuration(int number);
// Whether a channel of this codec number can be made here at some rate; an
// unlisted number makes 20 ms PCM, so it can.
bool CanCreateAudioCodec(int number);
// Whether it can be made at this sample rate.
bool CanCreateAudioCodec(int number, int rateHz);

}  // namespace orun
