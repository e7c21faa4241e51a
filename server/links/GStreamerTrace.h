#pragma once
// GStreamer's own warnings and errors go to the trace instead of standard
// error, once for the process; a threshold set through GST_DEBUG is kept.
// Lines about objects inside a pipeline named kQuietPipelineName are left
// out: a pull retrying a source that is known to be down says so once; so
// are the RTSP connections' own lines, which name no object and which the
// pulls and the server trace as what they mean. Each place in GStreamer
// that warns (file and line) is traced once, then at most once a minute
// with how many of its lines came; every error is traced.
#include <cstdint>

namespace orun {

inline constexpr char kQuietPipelineName[] = "orun-quiet";
inline constexpr std::uint32_t kPlaceIntervalMs = 60000;

void TraceGStreamerWarnings();

}  // namespace orun
