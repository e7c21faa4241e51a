#include "tools/rtspsource/SourceStream.h"

#include <cstdio>

namespace orun {
namespace {

constexpr std::string_view kPrefix = "_client.";
constexpr int kMaxSourceIndex = 999;

// Saturated primaries and secondaries survive H.264's colour subsampling.
constexpr std::uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
constexpr std::uint32_t kNoIndexColour = 0x808080;

}  // namespace

std::optional<int> SourceIndexFromQuery(std::string_view query) {
  if (query.size() < kPrefix.size() + 2 || query.substr(0, kPrefix.size()) != kPrefix || query.back() != '_') {
    return std::nullopt;
  }
  const std::string_view digits = query.substr(kPrefix.size(), query.size() - kPrefix.size() - 1);
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  int index = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + (c - '0');
  }
  if (index > kMaxSourceIndex) return std::nullopt;
  return index;
}

std::uint32_t SourceColourRgb(std::optional<int> index) {
  if (!index) return kNoIndexColour;
  return kColours[static_cast<std::size_t>(*index) % (sizeof kColours / sizeof kColours[0])];
}

std::string SourceLaunchLine(std::uint32_t rgb, const RtspSourceOptions& options) {
  const int seconds = options.seconds;
  // A stream held back a second, as a camera whose other stream goes first.
  const std::string hold = " ! queue min-threshold-time=1000000000 max-size-time=0 max-size-buffers=0 max-size-bytes=0";
  const std::string audioHold = options.late == "audio" ? hold : std::string();
  const std::string videoHold = options.late == "video" ? hold : std::string();
  std::string tone;
  if (options.audio && options.aac) {
    constexpr int kAacFramesPerSecond = 47;  // 1,024 samples at 48 kHz, rounded up
    tone = "audiotestsrc is-live=true samplesperbuffer=1024 num-buffers=" +
           std::to_string(seconds != 0 ? seconds * kAacFramesPerSecond : -1) +
           " ! audio/x-raw,rate=48000,channels=2" + audioHold + " ! avenc_aac ! rtpmp4gpay name=pay1 pt=97 ";
  } else if (options.audio) {
    constexpr int kAudioBuffersPerSecond = 50;  // 160 samples at 8 kHz
    tone = "audiotestsrc is-live=true samplesperbuffer=160 num-buffers=" +
           std::to_string(seconds != 0 ? seconds * kAudioBuffersPerSecond : -1) +
           " ! audio/x-raw,rate=8000,channels=1" + audioHold + " ! mulawenc ! rtppcmupay name=pay1 pt=0 ";
  }
  // Bars: a camera's picture, whose corners differ (grey, blue, dark blue,
  // black). Otherwise the source's colour, ARGB in foreground-color: the
  // whole picture, or a moving ball over black.
  const int rate = options.bars ? 25 : 15;
  char picture[200];
  if (options.bars) {
    std::snprintf(picture, sizeof picture, "pattern=smpte ! video/x-raw,width=640,height=480,framerate=%d/1", rate);
  } else {
    std::snprintf(picture, sizeof picture,
                  "pattern=%s foreground-color=0x%08X ! video/x-raw,width=320,height=240,framerate=%d/1",
                  options.moving ? "ball background-color=0xFF000000" : "solid-color", 0xFF000000u | (rgb & 0xFFFFFFu),
                  rate);
  }
  // Key frames every second, so a late player shows the picture quickly;
  // JPEG in 4:2:0, the one sampling RTP carries it in.
  const std::string encoder =
      options.mjpeg ? " ! videoconvert ! video/x-raw,format=I420 ! jpegenc ! rtpjpegpay name=pay0 pt=26 "
                    : " ! videoconvert ! openh264enc gop-size=" + std::to_string(rate) +
                          " ! h264parse ! rtph264pay name=pay0 pt=96 config-interval=1 ";
  std::string second;
  if (options.secondVideo) {
    // Payloaders are numbered without a gap: after the audio's, when there is one.
    constexpr int kSecondRate = 10;
    char small[160];
    std::snprintf(small, sizeof small,
                  "pattern=solid-color foreground-color=0x%08X ! video/x-raw,width=160,height=120,framerate=%d/1",
                  0xFF000000u | (rgb & 0xFFFFFFu), kSecondRate);
    const int index = options.audio ? 2 : 1;
    second = "videotestsrc is-live=true num-buffers=" + std::to_string(seconds != 0 ? seconds * kSecondRate : -1) +
             " " + small + " ! videoconvert ! openh264enc gop-size=" + std::to_string(kSecondRate) +
             " ! h264parse ! rtph264pay name=pay" + std::to_string(index) + " pt=" + std::to_string(96 + index) +
             " config-interval=1 ";
  }
  return "( videotestsrc is-live=true num-buffers=" + std::to_string(seconds != 0 ? seconds * rate : -1) + " " +
         picture + videoHold + encoder + tone + second + ")";
}

}  // namespace orun
