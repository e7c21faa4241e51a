#include "server/links/CQueueFeeder.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <atomic>
#include <vector>

#include "server/links/CStreamQueueSource.h"
#include "server/links/CViewerTimeline.h"

namespace orun {
namespace {

constexpr std::uint32_t kMaxFrameBytes = 100000;  // the video pool's buffer
// A new viewer's description waits for its media's first frame; a source
// that gives none by then (a camera that is down) is answered as
// unavailable instead of holding the request. It covers a stopped pull's
// restart: the next source check (2 s), the source's answers and its first
// frame.
constexpr gint64 kFirstFrameUs = 10000000;

}  // namespace

struct CQueueFeeder::FeedSource {
  struct State {
    State(GMainContext* c, CStreamQueue& queue, GstElement* element, std::string name, std::shared_ptr<void> p)
        : place(std::move(p)), context(c), appsrc(GST_ELEMENT(gst_object_ref(element))),
          reader(queue, std::move(name)), frame(kMaxFrameBytes) {}
    ~State() { gst_object_unref(appsrc); }
    std::shared_ptr<void> place;  // declared first: given up after the reader has gone
    GMainContext* context;
    GstElement* appsrc;
    CStreamQueueSource reader;
    std::atomic<bool> pushed{true};  // look once at the start
    std::vector<std::uint8_t> frame;
    bool ended = false;
    CViewerTimeline timeline;
    bool sentAny = false;
  };

  // The frame's time on the viewer's pipeline. NONE before the viewer
  // plays: such a frame is not sent (it would go out late, in a burst).
  static GstClockTime ViewerTime(State& s, const CStreamQueueSource::Frame& frame) {
    GST_OBJECT_LOCK(s.appsrc);  // the state changes on GStreamer's threads
    const bool playing = GST_STATE(s.appsrc) == GST_STATE_PLAYING;
    GST_OBJECT_UNLOCK(s.appsrc);
    if (!playing) return GST_CLOCK_TIME_NONE;
    GstClock* clock = gst_element_get_clock(s.appsrc);
    if (clock == nullptr) return GST_CLOCK_TIME_NONE;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(s.appsrc);
    const GstClockTime running = now > base ? now - base : 0;
    const std::int64_t us = frame.presentationSeconds * 1000000 + frame.presentationMicroseconds;
    return static_cast<GstClockTime>(s.timeline.Stamp(us, static_cast<std::int64_t>(running)));
  }

  // No first frame in time: the media fails, so its preparation (and the
  // DESCRIBE waiting for it) ends with an error.
  static void FailWithoutFrames(State& s) {
    GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ,
                                        "the RTSP video source gives no frames");
    gst_element_post_message(s.appsrc, gst_message_new_error(GST_OBJECT(s.appsrc), error, nullptr));
    g_error_free(error);
  }

  GSource source;
  State* state;

  // Under the queues' lock: only a flag and a wake-up.
  static void Wake(void* context) {
    auto* s = static_cast<State*>(context);
    if (!s->pushed.exchange(true, std::memory_order_acq_rel)) g_main_context_wakeup(s->context);
  }
  static gboolean Prepare(GSource* g, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<FeedSource*>(g)->state->pushed.load(std::memory_order_acquire);
  }
  static gboolean Check(GSource* g) {
    return reinterpret_cast<FeedSource*>(g)->state->pushed.load(std::memory_order_acquire);
  }
  static gboolean Dispatch(GSource* g, GSourceFunc, gpointer) {
    State& s = *reinterpret_cast<FeedSource*>(g)->state;
    s.pushed.store(false, std::memory_order_release);
    if (!s.sentAny && g_source_get_ready_time(g) != -1 && g_source_get_time(g) >= g_source_get_ready_time(g)) {
      g_source_set_ready_time(g, -1);
      FailWithoutFrames(s);
    }
    CStreamQueueSource::Frame frame;
    while (!s.ended) {
      const auto result = s.reader.Take(s.frame.data(), kMaxFrameBytes, frame);
      if (result == CStreamQueueSource::TakeResult::Empty) break;
      if (result == CStreamQueueSource::TakeResult::EndOfStream) {
        s.ended = true;
        gst_app_src_end_of_stream(GST_APP_SRC(s.appsrc));
        break;
      }
      const GstClockTime time = ViewerTime(s, frame);
      if (!GST_CLOCK_TIME_IS_VALID(time)) continue;
      GstBuffer* buffer = gst_buffer_new_memdup(s.frame.data(), frame.size);
      GST_BUFFER_PTS(buffer) = time;
      gst_app_src_push_buffer(GST_APP_SRC(s.appsrc), buffer);
      if (!s.sentAny) {
        s.sentAny = true;
        g_source_set_ready_time(g, -1);
      }
    }
    return G_SOURCE_CONTINUE;
  }
  // The last reference gone: no feed runs any more.
  static void Finalize(GSource* g) {
    State* s = reinterpret_cast<FeedSource*>(g)->state;
    s->reader.SetWake(nullptr, nullptr);
    delete s;
  }
};

namespace {
GSourceFuncs g_feedFuncs = {&CQueueFeeder::FeedSource::Prepare, &CQueueFeeder::FeedSource::Check,
                            &CQueueFeeder::FeedSource::Dispatch, &CQueueFeeder::FeedSource::Finalize, nullptr,
                            nullptr};
}  // namespace

CQueueFeeder::CQueueFeeder(GMainContext* context, CStreamQueue& queue, GstElement* appsrc, std::string name,
                           std::shared_ptr<void> place) {
  m_feed = reinterpret_cast<FeedSource*>(g_source_new(&g_feedFuncs, sizeof(FeedSource)));
  m_feed->state = new FeedSource::State(context, queue, appsrc, std::move(name), std::move(place));
  m_hasReader = m_feed->state->reader.HasReader();
  if (!m_hasReader) return;
  m_feed->state->reader.SetWake(&FeedSource::Wake, m_feed->state);
  g_source_set_ready_time(&m_feed->source, g_get_monotonic_time() + kFirstFrameUs);
  g_source_attach(&m_feed->source, context);
}

void CQueueFeeder::Fail() { FeedSource::FailWithoutFrames(*m_feed->state); }

CQueueFeeder::~CQueueFeeder() {
  g_source_destroy(&m_feed->source);
  g_source_unref(&m_feed->source);
}

}  // namespace orun
