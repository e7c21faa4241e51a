#include "platform/video/CGstVideoPipeline.h"

#include <gst/gst.h>
#include <gst/video/videooverlay.h>

#include <string>

#include "platform/PlatformLog.h"

namespace orun {
namespace {

// Under a second of buffering: the panel shows a live picture.
constexpr unsigned kSourceLatencyMs = 200;

// The first structure's name of a pad's caps (current, else possible), and
// for rtspsrc's RTP pads its "media" field ("video", "audio").
std::string PadCapsField(GstPad* pad, const char* field) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
  std::string value;
  if (caps != nullptr && gst_caps_get_size(caps) > 0) {
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    const char* text = field == nullptr ? gst_structure_get_name(structure) : gst_structure_get_string(structure, field);
    if (text != nullptr) value = text;
  }
  if (caps != nullptr) gst_caps_unref(caps);
  return value;
}

// False when next's sink was linked already (the link is refused then).
bool LinkToSink(GstPad* pad, GstElement* next) {
  GstPad* sink = gst_element_get_static_pad(next, "sink");
  const bool linked = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
  gst_object_unref(sink);
  return linked;
}

// rtspsrc: its first video stream goes to decodebin's sink, whichever
// stream's pad comes first. Any other stream (a camera's audio, its second
// video stream) ends in a fakesink of its own: left unlinked, it would stop
// the whole source ("not-linked").
void LinkStreamByMedia(GstElement* source, GstPad* pad, gpointer decode) {
  if (PadCapsField(pad, "media") == "video" && LinkToSink(pad, GST_ELEMENT(decode))) return;
  GstElement* drop = gst_element_factory_make("fakesink", nullptr);
  if (drop == nullptr) return;
  g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
  GstElement* bin = GST_ELEMENT(gst_element_get_parent(source));
  if (bin == nullptr) {
    gst_object_unref(gst_object_ref_sink(drop));
    return;
  }
  gst_bin_add(GST_BIN(bin), drop);
  gst_object_unref(bin);
  (void)gst_element_sync_state_with_parent(drop);
  LinkToSink(pad, drop);
}

// decodebin: only the decoded video goes on to videoconvert.
void LinkVideoToSink(GstElement*, GstPad* pad, gpointer next) {
  if (PadCapsField(pad, nullptr).rfind("video/", 0) == 0) (void)LinkToSink(pad, GST_ELEMENT(next));
}

const char* ProtocolsOf(VideoStreamingMethod method) {
  // The HTTP tunnel carries RTP interleaved, as a plain TCP connection does.
  return method == VideoStreamingMethod::RtpOverUdp ? "udp" : "tcp";
}

}  // namespace

std::unique_ptr<CGstVideoPipeline> CGstVideoPipeline::Create(const std::string& location, VideoStreamingMethod method,
                                                             const std::string& sinkName, NativeWindowHandle window,
                                                             std::string* failedCall) {
  GstElement* source = gst_element_factory_make("rtspsrc", nullptr);
  GstElement* decode = gst_element_factory_make("decodebin", nullptr);
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* scale = gst_element_factory_make("videoscale", nullptr);
  GstElement* sink = gst_element_factory_make(sinkName.c_str(), nullptr);
  if (source == nullptr || decode == nullptr || convert == nullptr || scale == nullptr || sink == nullptr) {
    for (GstElement* element : {source, decode, convert, scale, sink}) {
      if (element != nullptr) gst_object_unref(gst_object_ref_sink(element));
    }
    *failedCall = "gst_element_factory_make";
    return nullptr;
  }
  GstElement* pipeline = gst_pipeline_new(nullptr);
  if (pipeline == nullptr) {
    for (GstElement* element : {source, decode, convert, scale, sink}) gst_object_unref(gst_object_ref_sink(element));
    *failedCall = "gst_pipeline_new";
    return nullptr;
  }
  g_object_set(source, "location", location.c_str(), "latency", kSourceLatencyMs, nullptr);
  gst_util_set_object_arg(G_OBJECT(source), "protocols", ProtocolsOf(method));
  // The picture is scaled to the window whatever the sink: given its window,
  // a sink asks for the window's size, and videoscale gives it. ximagesink
  // (no XVideo: Xvfb, many remote desktops) does not scale by itself and
  // showed a camera's top-left quarter.
  gst_bin_add_many(GST_BIN(pipeline), source, decode, convert, scale, sink, nullptr);
  if (!gst_element_link_many(convert, scale, sink, nullptr)) {
    gst_object_unref(pipeline);
    *failedCall = "gst_element_link";
    return nullptr;
  }
  g_signal_connect(source, "pad-added", G_CALLBACK(LinkStreamByMedia), decode);
  g_signal_connect(decode, "pad-added", G_CALLBACK(LinkVideoToSink), convert);
  std::unique_ptr<CGstVideoPipeline> made(new CGstVideoPipeline(pipeline, window, location));
  GstPad* pictures = gst_element_get_static_pad(sink, "sink");
  if (pictures != nullptr) {
    gst_pad_add_probe(
        pictures, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer self) {
          static_cast<CGstVideoPipeline*>(self)->m_lastPictureUs.store(g_get_monotonic_time(),
                                                                     std::memory_order_relaxed);
          return GST_PAD_PROBE_OK;
        },
        made.get(), nullptr);
    gst_object_unref(pictures);
  }
  return made;
}

CGstVideoPipeline::CGstVideoPipeline(GstElement* pipeline, NativeWindowHandle window, std::string location)
    : m_pipeline(pipeline), m_window(window), m_location(std::move(location)) {
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
  gst_bus_set_sync_handler(bus, reinterpret_cast<GstBusSyncHandler>(&OnSyncMessage), this, nullptr);
  m_busWatch = gst_bus_add_watch(bus, reinterpret_cast<GstBusFunc>(&OnBusMessage), this);
  gst_object_unref(bus);
}

CGstVideoPipeline::~CGstVideoPipeline() {
  Stop();
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  if (m_busWatch != 0) g_source_remove(m_busWatch);
  gst_object_unref(m_pipeline);
}

bool CGstVideoPipeline::Play(std::string* failedCall) {
  m_playUs = g_get_monotonic_time();
  if (m_pictureWatch == 0) m_pictureWatch = g_timeout_add(1000, &OnWatchPictures, this);
  if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) return true;
  *failedCall = "gst_element_set_state";
  return false;
}

void CGstVideoPipeline::Stop() {
  if (m_pictureWatch != 0) {
    g_source_remove(m_pictureWatch);
    m_pictureWatch = 0;
  }
  // Waits for the streaming threads: nothing draws in the window after this.
  if (m_connections.StopPipeline(m_pipeline)) {
    PlatformLog("***ERROR*** video stream %s held the end of its session: its connection was shut down",
                m_location.c_str());
  }
}

int CGstVideoPipeline::OnSyncMessage(GstBus*, GstMessage* message, void* self) {
  auto* pipeline = static_cast<CGstVideoPipeline*>(self);
  pipeline->m_connections.NoteSyncMessage(message);
  if (!gst_is_video_overlay_prepare_window_handle_message(message)) return GST_BUS_PASS;
  gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message)), pipeline->m_window);
  gst_message_unref(message);
  return GST_BUS_DROP;
}

int CGstVideoPipeline::OnBusMessage(GstBus*, GstMessage* message, void* self) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR && GST_MESSAGE_TYPE(message) != GST_MESSAGE_EOS) return TRUE;
  auto* pipeline = static_cast<CGstVideoPipeline*>(self);
  VideoStreamEnd end;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
    PlatformLog("video stream %s: the server ended the stream", pipeline->m_location.c_str());
    end.endOfStream = true;
  } else {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    PlatformLog("***ERROR*** video stream %s: %s (%s)", pipeline->m_location.c_str(),
                error != nullptr ? error->message : "unknown error", debug != nullptr ? debug : "");
    end.error = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    g_free(debug);
    // rtspsrc gives the RTSP answer that refused the stream in the details.
    const GstStructure* details = nullptr;
    gst_message_parse_error_details(message, &details);
    guint status = 0;
    if (details != nullptr && gst_structure_get_uint(details, "rtsp-status-code", &status)) {
      end.rtspStatus = static_cast<int>(status);
      const char* reason = gst_structure_get_string(details, "rtsp-status-reason");
      if (reason != nullptr) end.rtspReason = reason;
    }
    pipeline->m_failed = true;
  }
  pipeline->End(end);
  return TRUE;
}

std::int64_t CGstVideoPipeline::MsWithoutPicture() const {
  const std::int64_t last = m_lastPictureUs.load(std::memory_order_relaxed);
  const std::int64_t since = last != 0 ? last : m_playUs;
  return since != 0 ? (g_get_monotonic_time() - since) / 1000 : 0;
}

int CGstVideoPipeline::OnWatchPictures(void* self) {
  auto* pipeline = static_cast<CGstVideoPipeline*>(self);
  // Before the first picture the bound is longer: the server may wait for
  // a restarting camera's first frame before it answers the DESCRIBE.
  const std::int64_t last = pipeline->m_lastPictureUs.load(std::memory_order_relaxed);
  const std::int64_t since = last != 0 ? last : pipeline->m_playUs;
  const std::int64_t boundMs = last != 0 ? kNoPictureMs : kNoFirstPictureMs;
  if (pipeline->m_ended || g_get_monotonic_time() - since < boundMs * 1000) return G_SOURCE_CONTINUE;
  PlatformLog("***ERROR*** video stream %s: no picture for %lld ms", pipeline->m_location.c_str(),
              static_cast<long long>(boundMs));
  VideoStreamEnd end;
  end.noPictureMs = static_cast<int>(boundMs);
  pipeline->End(end);  // removes this timer
  return G_SOURCE_REMOVE;
}

void CGstVideoPipeline::End(const VideoStreamEnd& end) {
  Stop();
  if (m_ended) return;
  m_ended = true;
  if (m_endHandler) m_endHandler(end);
}

}  // namespace orun
