#pragma once
// The TCP connections one pipeline's rtspsrc makes, and the pipeline's end
// within a bound whatever its camera sends. rtspsrc's end (its pipeline set
// to NULL) waits for its task, and a task that reads an answer whose bytes
// keep coming (a header line that never ends) never looks at the end's
// cancel: only the connection's own end lets it go. So the end gets
// kCutAfterMs, the time a TEARDOWN takes and more; past it, the pull's
// connections are shut down from our side. A camera that answers, or stays
// silent, sees the same TEARDOWN and close as ever.
//
// How the connections are known: rtspsrc announces each connect with a
// "connect" progress message, posted on its task thread just before that
// thread connects; a synchronous bus handler (Watch's, or the pipeline's own
// passing each message to NoteSyncMessage) marks the thread as this pull's,
// and a process-wide hook on GSocketClient's "connected" event records the
// socket made on a marked thread.
//
// Threads: Watch and StopPipeline on the thread that owns the pipeline (Crossbar's
// media thread, Deskset's user-interface thread); NoteSyncMessage on the
// posting thread. The records are added on rtspsrc's task thread and read
// by the watch's thread, under their own lock. The sockets are held weakly:
// rtspsrc closes and frees them as ever.
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace orun {

struct RtspPullSockets;

class CRtspPullConnections {
 public:
  // A TEARDOWN on loopback or a LAN is answered in a few ms; rtspsrc itself
  // gives it 100 ms before it cancels it.
  static constexpr unsigned kCutAfterMs = 400;

  CRtspPullConnections();
  ~CRtspPullConnections();
  CRtspPullConnections(const CRtspPullConnections&) = delete;
  CRtspPullConnections& operator=(const CRtspPullConnections&) = delete;

  // Records the connections pipeline's rtspsrc makes from now on, through
  // a synchronous bus handler of its own (for a pipeline that has none).
  void Watch(GstElement* pipeline);
  // For a pipeline with a synchronous bus handler of its own, which passes
  // every message here (before any it drops): the same records as Watch.
  void NoteSyncMessage(GstMessage* message);
  // Sets pipeline to NULL; true when that took longer than kCutAfterMs and
  // the connections were shut down to let it end.
  bool StopPipeline(GstElement* pipeline);

 private:
  std::shared_ptr<RtspPullSockets> m_sockets;
};

}  // namespace orun
