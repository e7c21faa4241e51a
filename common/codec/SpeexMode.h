#pragma once
// The Speex mode for a sampling rate: narrow band at 8000 Hz, wide band at
// 16000 Hz, ultra-wide band at 32000 Hz; null for any other rate.
#include <cstdint>

struct SpeexMode;

namespace orun {

const SpeexMode* SpeexModeForRate(std::uint32_t sampleRateHz);

}  // namespace orun
