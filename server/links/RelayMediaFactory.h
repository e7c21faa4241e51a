#pragma once
// The media factory of the RTSP server: for a stream name that reads as a
// source ("_client.<r>_?_client.<s>_", "client_<s>"), a media of the source's
// queues, each medium an appsrc fed by a new reader of its queue
// (CQueueFeeder) and the payloader of its codec. The name is read from the
// URL of the DESCRIBE (path and query); media are not shared, and a media's
// readers go with it.
typedef struct _GMainContext GMainContext;
typedef struct _GstRTSPMediaFactory GstRTSPMediaFactory;

namespace orun {

class CRtspStreamPairs;

// A new factory (one reference, for the caller); context: the media thread's.
GstRTSPMediaFactory* NewRelayMediaFactory(CRtspStreamPairs& pairs, GMainContext* context);

}  // namespace orun
