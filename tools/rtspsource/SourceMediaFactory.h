#pragma once
// The media factory of the test source: a GstRTSPMediaFactory whose
// create_element reads the request's query (the default mount points match
// the path alone and ignore it) and streams that source's colour.
typedef struct _GstRTSPMediaFactory GstRTSPMediaFactory;

namespace orun {

struct RtspSourceOptions;

// A new factory (one reference, for the caller) streaming as the options
// say (picture, audio, seconds).
GstRTSPMediaFactory* NewSourceMediaFactory(const RtspSourceOptions& options);

}  // namespace orun
