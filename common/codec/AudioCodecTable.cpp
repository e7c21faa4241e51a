#include "common/codec/AudioCodecTable.h"

namespace orun {
namespace {

constexpr AudioCodecInfo kTable[] = {
    {0, "PCM (Pulse Code Modulation) @ 20ms ", "PCM @ 20ms", 20, true},
    {1, "Speex (Code Excited Linear Prediction)", "Speex CELP", 20, true},
    {2, "G.722 (Adaptive Differential PCM)", "G.722 ADPCM", 20, true},
    {3, "iLBC (Internet Low Bit Rate)", "iLBC", 20, false},
    {4, "G.711 u-Law (Logarithmic PCM)", "G.711 u-Law PCM", 20, true},
    {5, "G.711 A-Law (Logarithmic PCM)", "G.711 A-Law PCM", 20, true},
    {6, "GSM (Global System for Mobile)", "GSM", 20, true},
    {7, "Speex #2 (Code Excited Linear Prediction)", "Speex CELP", 20, true},
    {8, "G.722.1 (Adaptive Differential PCM)", "G.722.1 ADPCM", 20, false},
    {9, "PCM (Pulse Code Modulation) @ 5ms", "PCM @ 5ms", 5, true},
    {10, "OPUS (Constrained Energy Lapped Transform) @ 20ms", "OPUS @ 20ms", 20, true},
    {11, "OPUS (Constrained Energy Lapped Transform) @ 5ms", "OPUS @ 5ms", 5, true},
    {0xFF, "", "", 0, false},
};

const AudioCodecInfo* Find(int number) {
  for (const AudioCodecInfo* row = kTable; row->number != 0xFF; ++row)
    if (row->number == number) return row;
  return nullptr;
}

}  // namespace

const AudioCodecInfo* AudioCodecTable() { return kTable; }

const char* GetAudioCodecName(int number, int longName) {
  const AudioCodecInfo* row = Find(number);
  if (!row) return "";
  return longName == 1 ? row->longName : row->shortName;
}

std::uint16_t GetAudioCodecFrameDuration(int number) {
  const AudioCodecInfo* row = Find(number);
  return row ? row->frameMs : 0;
}

bool CanCreateAudioCodec(int number) {
  const AudioCodecInfo* row = Find(number);
  return row == nullptr || row->creatable;
}

}  // namespace orun
