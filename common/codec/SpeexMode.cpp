/*
 * Maps the sampling rate to one of libspeex's built-in modes, which are static, so the caller
 * frees nothing.
 */
#include "common/codec/SpeexMode.h"

#include <speex/speex.h>

namespace orun {

const SpeexMode* SpeexModeForRate(std::uint32_t sampleRateHz) {
  switch (sampleRateHz) {
    case 8000: return speex_lib_get_mode(SPEEX_MODEID_NB);
    case 16000: return speex_lib_get_mode(SPEEX_MODEID_WB);
    case 32000: return speex_lib_get_mode(SPEEX_MODEID_UWB);
    default: return nullptr;
  }
}

}  // namespace orun
