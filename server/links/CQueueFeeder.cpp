#include "server/links/CQueueFeeder.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <atomic>
#include <vector>

#include "server/links/CStreamQueueSource.h"

namespace orun {
namespace {

constexpr std::uint32_t kMaxFrameBytes = 100000;  // the video pool's buffer

}  // namespace

struct CQueueFeeder::FeedSource {
  struct State {
    State(GMainContext* c, CStreamQueue& queue, GstElement* element, std::string name)
        : context(c), appsrc(GST_ELEMENT(gst_object_ref(element))), reader(queue, std::move(name)),
          frame(kMaxFrameBytes) {}
    ~State() { gst_object_unref(appsrc); }
    GMainContext* context;
    GstElement* appsrc;
    CStreamQueueSource reader;
    std::atomic<bool> pushed{true};  // look once at the start
    std::vector<std::uint8_t> frame;
    bool ended = false;
  };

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
    CStreamQueueSource::Frame frame;
    while (!s.ended) {
      const auto result = s.reader.Take(s.frame.data(), kMaxFrameBytes, frame);
      if (result == CStreamQueueSource::TakeResult::Empty) break;
      if (result == CStreamQueueSource::TakeResult::EndOfStream) {
        s.ended = true;
        gst_app_src_end_of_stream(GST_APP_SRC(s.appsrc));
        break;
      }
      gst_app_src_push_buffer(GST_APP_SRC(s.appsrc), gst_buffer_new_memdup(s.frame.data(), frame.size));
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

CQueueFeeder::CQueueFeeder(GMainContext* context, CStreamQueue& queue, GstElement* appsrc, std::string name) {
  m_feed = reinterpret_cast<FeedSource*>(g_source_new(&g_feedFuncs, sizeof(FeedSource)));
  m_feed->state = new FeedSource::State(context, queue, appsrc, std::move(name));
  m_hasReader = m_feed->state->reader.HasReader();
  if (!m_hasReader) return;
  m_feed->state->reader.SetWake(&FeedSource::Wake, m_feed->state);
  g_source_attach(&m_feed->source, context);
}

CQueueFeeder::~CQueueFeeder() {
  g_source_destroy(&m_feed->source);
  g_source_unref(&m_feed->source);
}

}  // namespace orun
