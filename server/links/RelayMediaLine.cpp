#include "server/links/RelayMediaLine.h"

namespace orun {
namespace {

// Texts from a source go into a pipeline description: only their alphabet.
bool OnlyOf(const std::string& text, bool (*allowed)(char)) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!allowed(c)) return false;
  }
  return true;
}

bool IsBase64OrComma(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == ',';
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// AAC as the source describes it: its rate, channels and AudioSpecificConfig
// (whole bytes of hex). Rates reach 96 kHz, channel configurations 8.
std::optional<std::string> AacCaps(const StreamFormat& format) {
  constexpr int kMaxRateHz = 96000;
  constexpr int kMaxChannels = 8;
  const int channels = format.channels != 0 ? format.channels : 1;  // RFC 3640: absent means one
  if (format.clockRate <= 0 || format.clockRate > kMaxRateHz || channels < 1 || channels > kMaxChannels) {
    return std::nullopt;
  }
  if (!OnlyOf(format.config, IsHexDigit) || format.config.size() % 2 != 0) return std::nullopt;
  return "audio/mpeg,mpegversion=4,stream-format=raw,rate=" + std::to_string(format.clockRate) +
         ",channels=" + std::to_string(channels) + ",codec_data=(buffer)" + format.config;
}

}  // namespace

std::optional<RelayMediaLine> RelayMediaLineFor(const StreamFormat& format, int payIndex) {
  const std::string& codecName = format.codecName;
  const std::string pay = " name=pay" + std::to_string(payIndex);
  const std::string dynamicType = " pt=" + std::to_string(96 + payIndex);
  if (codecName == "H264") {
    // The queue holds byte-stream access units, so the payloader marks each
    // one's last packet. With the source's parameter sets given, it
    // describes the stream at once: a viewer's DESCRIBE waits for no key
    // frame.
    const bool known = OnlyOf(format.sprop, IsBase64OrComma);
    return RelayMediaLine{"video/x-h264,stream-format=byte-stream,alignment=au",
                          "rtph264pay config-interval=-1" +
                              (known ? " sprop-parameter-sets=\"" + format.sprop + "\"" : std::string()) + pay +
                              dynamicType};
  }
  if (codecName == "MP4V-ES") {
    return RelayMediaLine{"video/mpeg,mpegversion=4,systemstream=false", "mpeg4videoparse ! rtpmp4vpay" + pay + dynamicType};
  }
  if (codecName == "MPEG4-GENERIC") {
    const auto caps = AacCaps(format);
    if (!caps) return std::nullopt;
    return RelayMediaLine{*caps, "rtpmp4gpay" + pay + dynamicType};
  }
  if (codecName == "AMR") return RelayMediaLine{"audio/AMR,rate=8000,channels=1", "rtpamrpay" + pay + dynamicType};
  if (codecName == "AMR_WB") return RelayMediaLine{"audio/AMR-WB,rate=16000,channels=1", "rtpamrpay" + pay + dynamicType};
  // Several 20 ms frames a packet are allowed (the payloader's own packing).
  if (codecName == "PCMU") return RelayMediaLine{"audio/x-mulaw,rate=8000,channels=1", "rtppcmupay" + pay + " pt=0"};
  if (codecName == "PCMA") return RelayMediaLine{"audio/x-alaw,rate=8000,channels=1", "rtppcmapay" + pay + " pt=8"};
  return std::nullopt;
}

}  // namespace orun
