#pragma once
// The media factory of the test source: a GstRTSPMediaFactory whose
// create_element reads the request's query (the default mount points match
// the path alone and ignore it) and streams that source's colour.
typedef struct _GstRTSPMediaFactory GstRTSPMediaFactory;

namespace orun {

// A new factory (one reference, for the caller): with audio a PCMU tone
// beside the video; seconds other than 0 end the streams then.
GstRTSPMediaFactory* NewSourceMediaFactory(bool audio, int seconds);

}  // namespace orun
