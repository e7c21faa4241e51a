#pragma once
// What the test RTSP source shows: a solid colour per requested source,
// read from the request's query "_client.<n>_" (n 0..999).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/rtspsource/RtspSourceOptions.h"

namespace orun {

// The source index of a query; nullopt for anything but "_client.<n>_"
// with n a plain decimal 0..999.
std::optional<int> SourceIndexFromQuery(std::string_view query);

// 0xRRGGBB of source index n (nullopt: the colour of no index). Neighbouring
// indexes differ in colour, so two sources are told apart on a screen.
std::uint32_t SourceColourRgb(std::optional<int> index);

// The pipeline description of the stream: the colour (or the bars) as H.264
// in RTP (pay0), with audio a tone as PCMU or AAC (pay1); seconds other than
// 0 end both streams then.
std::string SourceLaunchLine(std::uint32_t rgb, const RtspSourceOptions& options = {});

}  // namespace orun
