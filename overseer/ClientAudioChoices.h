#pragma once
// The entries of the audio settings dialog's lists: the codecs a client's
// type is offered (by debug mode and the stored codec) and the encode
// sample rates a codec offers at the system's mix rate.
#include <string>
#include <vector>

namespace orun {

struct AudioChoice {
  std::string text;
  int value = 0;  // the codec's code, or the rate in Hz
};

inline constexpr const char* kUnavailableCodecSuffix = " (Unavailable)";

// In the dialog's order. A stored codec (0-11) the type is not offered is
// listed too, so the client's settings stay shown; codecs this build has no
// library for are offered only when stored, marked unavailable.
std::vector<AudioChoice> CodecChoices(int clientType, bool debugMode, int storedCodec);
// Narrowband to full band, as far as the codec and the mix rate allow.
std::vector<AudioChoice> SampleRateChoices(int codec, int mixRateHz);

}  // namespace orun
