#pragma once
// The media factory of the RTSP server: for a stream name that reads as a
// source ("_client.<r>_?_client.<s>_", "client_<s>"), a media of the source's
// queues, each medium an appsrc fed by a new reader of its queue
// (CQueueFeeder) and the payloader of its codec. The name is read from the
// URL of the DESCRIBE (path and query); media are not shared, and a media's
// readers go with it; each media counts in its name's session.
#include <memory>
#include <string>

typedef struct _GMainContext GMainContext;
typedef struct _GstRTSPMediaFactory GstRTSPMediaFactory;
typedef struct _GstRTSPUrl GstRTSPUrl;

namespace orun {

class CRelaySessions;
class CRelayUsers;
class CRtspStreamPairs;

// A new factory (one reference, for the caller); context: the media thread's.
GstRTSPMediaFactory* NewRelayMediaFactory(CRtspStreamPairs& pairs, GMainContext* context, CRelaySessions& sessions);

// The count of what of the relay reads the pairs and sessions (nullptr for
// another factory); each media counts in it, and can be failed through it.
std::shared_ptr<CRelayUsers> RelayUsersOf(GstRTSPMediaFactory* factory);

// The stream name a request asks for: its path without the leading "/", and
// "?" and the query when there is one.
std::string RelayStreamName(const GstRTSPUrl* url);

// How a DESCRIBE of the name is answered before any media is made:
// NotFound for a malformed name of either form (traced "***ERROR*** Request
// for Media Stream from '...' invalid") and for a source index that is no
// RTSP video source's label; Unavailable (503) when the source's codecs are
// not known yet, its video cannot be relayed (reason: kVideoNotRelayedReason
// and the camera's codec), its viewers are at their bound, or the sessions
// are at their cap. A viewer served has its place among the source's
// viewers (place), for its connection to hold. Names of neither form pass
// (they are not found).
enum class RelayAnswer { Serve, NotFound, Unavailable };
struct RelayAdmission {
  RelayAnswer answer = RelayAnswer::Serve;
  std::string reason;  // an Unavailable's reason phrase; empty for the usual one
  std::shared_ptr<void> place;
};
RelayAdmission AdmitRelayViewer(GstRTSPMediaFactory* factory, const std::string& name);

// The key under which a connection (its GObject data) holds its place,
// which the media made for it holds too.
inline constexpr char kRelayPlaceKey[] = "orun-place";

}  // namespace orun
