#include "server/links/RelayMediaLine.h"

namespace orun {
namespace {

// The source's text goes into a pipeline description: base64 and commas only.
bool IsSpropText(const std::string& sprop) {
  if (sprop.empty()) return false;
  for (const char c : sprop) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '/' || c == '=' || c == ',';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<RelayMediaLine> RelayMediaLineFor(const std::string& codecName, const std::string& sprop, int payIndex) {
  const std::string pay = " name=pay" + std::to_string(payIndex);
  const std::string dynamicType = " pt=" + std::to_string(96 + payIndex);
  if (codecName == "H264") {
    // The queue holds byte-stream NAL units. With the source's parameter sets
    // given, the payloader describes the stream at once: a viewer's DESCRIBE
    // waits for no key frame (a parser would hold it up to a second, and
    // DESCRIBEs are answered one after another).
    const std::string known = IsSpropText(sprop) ? " sprop-parameter-sets=\"" + sprop + "\"" : "";
    return RelayMediaLine{"video/x-h264,stream-format=byte-stream,alignment=nal",
                          "rtph264pay config-interval=-1" + known + pay + dynamicType};
  }
  if (codecName == "MP4V-ES") {
    return RelayMediaLine{"video/mpeg,mpegversion=4,systemstream=false", "mpeg4videoparse ! rtpmp4vpay" + pay + dynamicType};
  }
  if (codecName == "MPEG4-GENERIC") {
    return RelayMediaLine{"audio/mpeg,mpegversion=4,stream-format=raw,rate=44100,channels=1,codec_data=(buffer)121056e500",
                          "rtpmp4gpay" + pay + dynamicType};
  }
  if (codecName == "AMR") return RelayMediaLine{"audio/AMR,rate=8000,channels=1", "rtpamrpay" + pay + dynamicType};
  if (codecName == "AMR_WB") return RelayMediaLine{"audio/AMR-WB,rate=16000,channels=1", "rtpamrpay" + pay + dynamicType};
  // Several 20 ms frames a packet are allowed (the payloader's own packing).
  if (codecName == "PCMU") return RelayMediaLine{"audio/x-mulaw,rate=8000,channels=1", "rtppcmupay" + pay + " pt=0"};
  if (codecName == "PCMA") return RelayMediaLine{"audio/x-alaw,rate=8000,channels=1", "rtppcmapay" + pay + " pt=8"};
  return std::nullopt;
}

}  // namespace orun
