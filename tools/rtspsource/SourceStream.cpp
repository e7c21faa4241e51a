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

std::string SourceLaunchLine(std::uint32_t rgb, bool audio, int seconds) {
  constexpr int kVideoRate = 15;
  constexpr int kAudioBuffersPerSecond = 50;  // 160 samples at 8 kHz
  char tone[200] = "";
  if (audio) {
    std::snprintf(tone, sizeof tone,
                  "audiotestsrc is-live=true samplesperbuffer=160 num-buffers=%d "
                  "! audio/x-raw,rate=8000,channels=1 ! mulawenc ! rtppcmupay name=pay1 pt=0 ",
                  seconds != 0 ? seconds * kAudioBuffersPerSecond : -1);
  }
  char line[700];
  // foreground-color is ARGB; key frames every second, so a late player
  // shows the picture quickly.
  std::snprintf(line, sizeof line,
                "( videotestsrc is-live=true num-buffers=%d pattern=solid-color foreground-color=0x%08X "
                "! video/x-raw,width=320,height=240,framerate=%d/1 ! videoconvert "
                "! openh264enc gop-size=15 ! h264parse ! rtph264pay name=pay0 pt=96 config-interval=1 %s)",
                seconds != 0 ? seconds * kVideoRate : -1, 0xFF000000u | (rgb & 0xFFFFFFu), kVideoRate, tone);
  return line;
}

}  // namespace orun
