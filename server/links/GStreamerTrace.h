#pragma once
// GStreamer's own warnings and errors go to the trace instead of standard
// error, once for the process; a threshold set through GST_DEBUG is kept.
namespace orun {

void TraceGStreamerWarnings();

}  // namespace orun
