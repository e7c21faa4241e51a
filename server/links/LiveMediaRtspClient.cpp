#include "server/links/LiveMediaRtspClient.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/gstsdpmessage.h>

#include <cstdio>
#include <cstring>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "server/links/CStreamQueue.h"
#include "server/links/CStreamQueueSink.h"
#include "server/links/GStreamerTrace.h"
#include "server/links/RtspPullUrl.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceRtspClient);
constexpr int kLowerTransportUdp = 1;  // GstRTSPLowerTrans
constexpr int kLowerTransportTcp = 4;
// The jitter buffer waits this long for a missing packet; packets in order
// pass at once.
constexpr unsigned kLatencyMs = 200;
// rtspsrc's "buffer-mode" none: presentation times come from the source's
// own RTP timestamps, not from arrival times smoothed over the clock's skew,
// so frames keep the source's even spacing.
constexpr int kBufferModeNone = 0;
// The largest offset rtpbin may put on a medium's times to line it up with
// the others at the source's first RTCP sender report: 1 ns, so none is put.
// An offset moved every later frame at once (a jump of up to 300 ms), and a
// viewer lines the media up again from the relay's own reports.
constexpr gint64 kMaxTimeOffsetNs = 1;

struct Codec {
  const char* encoding;  // the RTP encoding name in the description
  const char* name;      // the codec name kept in the queue
  const char* depayloader;
};
constexpr Codec kCodecs[] = {
    {"H264", "H264", "rtph264depay"},
    {"MP4V-ES", "MP4V-ES", "rtpmp4vdepay"},
    {"MPEG4-GENERIC", "MPEG4-GENERIC", "rtpmp4gdepay"},
    {"AMR", "AMR", "rtpamrdepay"},
    {"AMR-WB", "AMR_WB", "rtpamrdepay"},
    {"PCMU", "PCMU", "rtppcmudepay"},
    {"PCMA", "PCMA", "rtppcmadepay"},
};

const Codec* CodecOf(const char* encoding) {
  if (encoding == nullptr) return nullptr;
  for (const Codec& codec : kCodecs) {
    if (g_ascii_strcasecmp(codec.encoding, encoding) == 0) return &codec;
  }
  return nullptr;
}

std::string Field(const GstStructure* s, const char* name) {
  const char* value = gst_structure_get_string(s, name);
  return value != nullptr ? value : "";
}

// The medium as its description gives it (rtspsrc's pad caps).
StreamFormat FormatOf(const Codec& codec, const GstStructure* s) {
  StreamFormat format;
  format.codecName = codec.name;
  format.sprop = Field(s, "sprop-parameter-sets");
  gst_structure_get_int(s, "clock-rate", &format.clockRate);
  const std::string channels = Field(s, "encoding-params");
  if (!channels.empty() && channels.size() <= 2 && g_ascii_isdigit(channels[0]) &&
      (channels.size() == 1 || g_ascii_isdigit(channels[1]))) {
    format.channels = std::stoi(channels);
  }
  format.config = Field(s, "config");
  return format;
}

// rtspsrc's pads are "recv_rtp_src_<stream>_<ssrc>_<payload type>"; -1 for another name.
int StreamOfPad(GstPad* pad) {
  gchar* name = gst_pad_get_name(pad);
  unsigned stream = 0;
  unsigned ssrc = 0;
  unsigned type = 0;
  const bool read = name != nullptr && std::sscanf(name, "recv_rtp_src_%u_%u_%u", &stream, &ssrc, &type) == 3;
  g_free(name);
  return read ? static_cast<int>(stream) : -1;
}

}  // namespace

struct LiveMediaRtspClient::Medium {
  LiveMediaRtspClient* client = nullptr;
  int index = 0;
  bool video = false;
  std::string mediumName;
  std::string codecName;
  std::unique_ptr<CStreamQueueSink> sink;
  bool closed = false;
};

LiveMediaRtspClient::LiveMediaRtspClient(GMainContext* context, tagRtspStreamPair& pair, std::string url)
    : m_context(context), m_pair(pair), m_url(std::move(url)) {}

LiveMediaRtspClient::~LiveMediaRtspClient() {
  if (m_timer != nullptr) {
    g_source_destroy(m_timer);
    g_source_unref(m_timer);
  }
  if (m_busWatch != nullptr) {
    g_source_destroy(m_busWatch);
    g_source_unref(m_busWatch);
  }
  if (m_pipeline != nullptr) {
    // To NULL: rtspsrc sends TEARDOWN and the streaming threads end before the sinks go.
    if (m_connections.StopPipeline(m_pipeline)) {
      TraceError(kTrace, "[%s] The RTSP Video Source held the end of its session: its connection was shut down",
                 m_pair.name.c_str());
    }
    gst_object_unref(m_pipeline);
  }
  if (m_pair.client == this) m_pair.client = nullptr;
}

LiveMediaRtspClient* LiveMediaRtspClient::Create(GMainContext* context, tagRtspStreamPair& pair,
                                                 const std::string& url, std::uint16_t tunnelPort) {
  if (!pair.outage) {
    TraceInfo(kTrace, "[%s] Connecting to RTSP Video Source ... URL %s", pair.name.c_str(), url.c_str());
  }
  auto* client = new LiveMediaRtspClient(context, pair, url);
  std::string error;
  if (!client->Start(tunnelPort, error)) {
    TraceError(kTrace, "[%s] Failed to create RTSP client ... URL %s, Error: %s", pair.name.c_str(), url.c_str(),
               error.c_str());
    delete client;
    return nullptr;
  }
  pair.client = client;
  pair.state.store(kRtspPairConnecting, std::memory_order_release);
  return client;
}

bool LiveMediaRtspClient::Start(std::uint16_t tunnelPort, std::string& error) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  // A retry of a source that is down: GStreamer's lines about it were traced at the outage's start.
  m_pipeline = gst_pipeline_new(m_pair.outage ? kQuietPipelineName : nullptr);
  m_source = gst_element_factory_make("rtspsrc", nullptr);
  if (m_pipeline == nullptr || m_source == nullptr) {
    if (m_source != nullptr) gst_object_unref(m_source);
    error = "GStreamer's rtspsrc is not installed";
    return false;
  }
  gst_bin_add(GST_BIN(m_pipeline), m_source);
  m_connections.Watch(m_pipeline);
  const std::string location = RtspPullLocation(m_url, tunnelPort);
  g_object_set(m_source, "location", location.c_str(), "user-agent", kUserAgent, "protocols",
               tunnelPort != 0 ? kLowerTransportTcp : kLowerTransportUdp, "latency", kLatencyMs, "buffer-mode", kBufferModeNone,
               "max-ts-offset", kMaxTimeOffsetNs, nullptr);
  g_signal_connect(m_source, "select-stream", G_CALLBACK(OnSelectStream), this);
  g_signal_connect(m_source, "on-sdp", G_CALLBACK(OnSdp), this);
  g_signal_connect(m_source, "pad-added", G_CALLBACK(OnPadAdded), this);
  g_signal_connect(m_source, "no-more-pads", G_CALLBACK(OnNoMorePads), this);

  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
  m_busWatch = gst_bus_create_watch(bus);
  gst_object_unref(bus);
  g_source_set_callback(m_busWatch, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(OnBusMessage)), this, nullptr);
  g_source_attach(m_busWatch, m_context);
  // PLAYING sends DESCRIBE; the answers arrive on the bus.
  if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    error = "the pipeline does not start";
    return false;
  }
  return true;
}

void LiveMediaRtspClient::Post(const char* name, int medium) {
  GstStructure* s = gst_structure_new(name, "medium", G_TYPE_INT, medium, nullptr);
  gst_element_post_message(m_pipeline, gst_message_new_application(GST_OBJECT(m_source), s));
}

void LiveMediaRtspClient::OnSdp(GstElement*, void* sdp, void* self) {
  const auto* message = static_cast<const GstSDPMessage*>(sdp);
  static_cast<LiveMediaRtspClient*>(self)->m_sdpMedia.store(static_cast<int>(gst_sdp_message_medias_len(message)));
}

// Before SETUP: a medium whose encoding has no depayloader is not set up,
// and a second video stream is left out of the queues (its frames would go
// into the one video queue between the first one's). Streams come in the
// description's order, and again in it when rtspsrc sets the session up anew.
int LiveMediaRtspClient::OnSelectStream(GstElement*, unsigned num, GstCaps* caps, void* self) {
  auto* client = static_cast<LiveMediaRtspClient*>(self);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const std::string encoding = Field(s, "encoding-name");
  const std::string media = Field(s, "media");
  const bool video = media == "video";
  const Codec* codec = CodecOf(encoding.c_str());
  GstElementFactory* factory = codec != nullptr ? gst_element_factory_find(codec->depayloader) : nullptr;
  if (factory != nullptr) gst_object_unref(factory);
  const int stream = static_cast<int>(num);
  const int chosen = client->m_videoStream.load();
  if (factory != nullptr && video && chosen >= 0 && chosen != stream) {
    // Set up all the same (its frames go nowhere): a camera on GStreamer's
    // server at times sent nothing of a session with a stream not set up.
    LogActivity("[%s] Only the first video stream of the RTSP Video Source is relayed: stream %d (%s) is not",
                client->m_pair.name.c_str(), stream + 1, encoding.c_str());
    return TRUE;
  }
  if (factory != nullptr) {
    if (video) client->m_videoStream.store(stream);
    // Known from the description before any data: the start of play, which
    // one medium's first packet may signal while another's pad is still
    // being linked, logs both codecs.
    CStreamQueueSink::StoreFormat(client->QueueOf(video), FormatOf(*codec, s));
    return TRUE;
  }
  if (video) {
    // Said once the pull knows whether any video stream can be relayed.
    std::lock_guard<std::mutex> hold(client->m_mediaLock);
    if (client->m_unrelayableVideo.empty()) client->m_unrelayableVideo = encoding.empty() ? "unknown" : encoding;
    return FALSE;
  }
  TraceError(kTrace, "[%s] Failed to initiate the %s/%s subsession ... Error: %s", client->m_pair.name.c_str(),
             media.c_str(), encoding.c_str(), "no depayloader for this codec");
  return FALSE;
}

// The streams are chosen: a camera none of whose video streams can be
// relayed keeps its video codec in the video queue, for viewers' refusals,
// and has it logged once (not at every pull of the camera).
void LiveMediaRtspClient::NoteUnrelayableVideo() {
  std::string encoding;
  {
    std::lock_guard<std::mutex> hold(m_mediaLock);
    encoding = m_unrelayableVideo;
  }
  if (m_videoStream.load() >= 0) encoding.clear();
  if (!m_pair.videoQueue->SetUnrelayableCodec(encoding) || encoding.empty()) return;
  TraceError(kTrace, "[%s] Failed to initiate the %s/%s subsession ... Error: %s", m_pair.name.c_str(), "video",
             encoding.c_str(), "no depayloader for this codec");
  LogActivity("[%s] The video of the RTSP Video Source cannot be relayed ... Video Codec: %s", m_pair.name.c_str(),
              encoding.c_str());
}

CStreamQueue& LiveMediaRtspClient::QueueOf(bool video) { return video ? *m_pair.videoQueue : *m_pair.audioQueue; }

// A medium's data flows: depayloader into an appsink that stores each frame.
void LiveMediaRtspClient::OnPadAdded(GstElement*, GstPad* pad, void* self) {
  auto* client = static_cast<LiveMediaRtspClient*>(self);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  auto medium = std::make_unique<Medium>();
  medium->client = client;
  medium->mediumName = Field(s, "media");
  medium->video = medium->mediumName == "video";
  if (medium->video && StreamOfPad(pad) != client->m_videoStream.load()) {
    gst_caps_unref(caps);
    client->Discard(pad);
    return;
  }
  const Codec* codec = CodecOf(gst_structure_get_string(s, "encoding-name"));
  StreamFormat format;
  if (codec != nullptr) format = FormatOf(*codec, s);
  gst_caps_unref(caps);
  if (codec == nullptr) return;
  medium->codecName = codec->name;

  GstElement* depayloader = gst_element_factory_make(codec->depayloader, nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* appsink = gst_element_factory_make("appsink", nullptr);
  if (depayloader == nullptr || filter == nullptr || appsink == nullptr) {
    TraceError(kTrace, "[%s] Failed to create a data sink for the %s/%s subsession ... Error: %s",
               client->m_pair.name.c_str(), medium->mediumName.c_str(), medium->codecName.c_str(),
               "element missing");
    for (GstElement* e : {depayloader, filter, appsink}) {
      if (e != nullptr) gst_object_unref(e);
    }
    return;
  }
  if (std::strcmp(codec->name, "H264") == 0) {
    // One access unit per frame, NAL units with start codes, as the server's
    // payloader takes it: whole frames to queue and drop, and the payloader
    // marks each one's last packet.
    GstCaps* nal = gst_caps_from_string("video/x-h264,stream-format=byte-stream,alignment=au");
    g_object_set(filter, "caps", nal, nullptr);
    gst_caps_unref(nal);
  }
  g_object_set(appsink, "sync", FALSE, "async", FALSE, nullptr);
  medium->sink = std::make_unique<CStreamQueueSink>(client->QueueOf(medium->video), client->m_url, format);
  Medium* raw = medium.get();
  {
    std::lock_guard<std::mutex> hold(client->m_mediaLock);
    raw->index = static_cast<int>(client->m_media.size());
    client->m_media.push_back(std::move(medium));
  }
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink* sink, gpointer data) -> GstFlowReturn {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr) return GST_FLOW_OK;
    static_cast<Medium*>(data)->client->m_pair.lastFrameMs.store(MonotonicMs(), std::memory_order_relaxed);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const GstClockTime pts = GST_BUFFER_PTS(buffer);
      const std::uint64_t ns = GST_CLOCK_TIME_IS_VALID(pts) ? pts : 0;
      static_cast<Medium*>(data)->sink->StoreRTSPBuffer(map.data, static_cast<std::uint32_t>(map.size),
                                                        static_cast<std::int64_t>(ns / GST_SECOND),
                                                        static_cast<std::uint32_t>(ns % GST_SECOND / 1000));
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  };
  // rtspsrc ends a medium's pad with EOS when its source says RTCP BYE.
  callbacks.eos = [](GstAppSink*, gpointer data) {
    auto* m = static_cast<Medium*>(data);
    m->client->Post("orun-bye", m->index);
  };
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, raw, nullptr);

  gst_bin_add_many(GST_BIN(client->m_pipeline), depayloader, filter, appsink, nullptr);
  gst_element_link_many(depayloader, filter, appsink, nullptr);
  for (GstElement* e : {appsink, filter, depayloader}) gst_element_sync_state_with_parent(e);
  GstPad* sinkPad = gst_element_get_static_pad(depayloader, "sink");
  if (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK) {
    TraceError(kTrace, "[%s] Failed to create a data sink for the %s/%s subsession ... Error: %s",
               client->m_pair.name.c_str(), raw->mediumName.c_str(), raw->codecName.c_str(), "cannot link");
  }
  gst_object_unref(sinkPad);
}

// A stream that is not relayed ends in a sink of its own: left unlinked, it
// would stop the whole source ("not-linked").
void LiveMediaRtspClient::Discard(GstPad* pad) {
  GstElement* drop = gst_element_factory_make("fakesink", nullptr);
  if (drop == nullptr) return;
  g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(GST_BIN(m_pipeline), drop);
  gst_element_sync_state_with_parent(drop);
  GstPad* sinkPad = gst_element_get_static_pad(drop, "sink");
  (void)gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
}

void LiveMediaRtspClient::OnNoMorePads(GstElement*, void* self) {
  static_cast<LiveMediaRtspClient*>(self)->Post("orun-started");
}

int LiveMediaRtspClient::OnBusMessage(GstBus*, GstMessage* message, void* self) {
  auto* client = static_cast<LiveMediaRtspClient*>(self);
  if (client->m_shuttingDown) return G_SOURCE_CONTINUE;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    client->OnError(text);  // deletes the client
    return G_SOURCE_REMOVE;
  }
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_APPLICATION) return G_SOURCE_CONTINUE;
  const GstStructure* s = gst_message_get_structure(message);
  int medium = -1;
  gst_structure_get_int(s, "medium", &medium);
  if (gst_structure_has_name(s, "orun-started")) {
    client->OnStarted();
  } else if (gst_structure_has_name(s, "orun-bye")) {
    client->OnBye(medium);  // may delete the client
    return G_SOURCE_CONTINUE;
  }
  return G_SOURCE_CONTINUE;
}

void LiveMediaRtspClient::EmptyCodecNames() {
  m_pair.videoQueue->SetCodecName("");
  m_pair.audioQueue->SetCodecName("");
}

void LiveMediaRtspClient::OnError(const std::string& text) {
  const char* name = m_pair.name.c_str();
  const int media = m_sdpMedia.load();
  if (m_pair.outage) {
    // Traced when the outage began; the retries go on quietly.
  } else if (media < 0) {
    TraceInfo(kTrace, "[%s] Failed to get an SDP description ... Error: %s", name, text.c_str());
  } else if (media == 0) {
    TraceError(kTrace, "[%s] This session has no media subsessions (i.e., no \"m=\" lines)", name);
  } else if (!m_started) {
    TraceError(kTrace, "[%s] Failed to start playing session ... Error: %s", name, text.c_str());
  } else {
    TraceError(kTrace, "[%s] RTSP Video Source lost ... URL %s, Error: %s", name, m_url.c_str(), text.c_str());
  }
  // A description whose streams cannot be relayed at all ends here.
  if (media > 0 && !m_started) NoteUnrelayableVideo();
  m_pair.outage = true;
  // A pull that never played leaves no codec, so the source is tried afresh.
  if (!m_started) EmptyCodecNames();
  ShutdownStream();
}

void LiveMediaRtspClient::EndSilent(std::uint64_t silentMs) {
  OnError("no frame for " + std::to_string(silentMs) + " ms");
}

void LiveMediaRtspClient::OnStarted() {
  if (m_started) return;
  m_started = true;
  NoteUnrelayableVideo();
  m_pair.outage = false;
  m_pair.lastFrameMs.store(MonotonicMs(), std::memory_order_relaxed);
  m_streamTimer.Start(MonotonicMs());
  ArmStreamTimer();
  LogActivity("[%s] Media Stream started ... URL: %s, Video Codec: %s, Audio Codec: %s", m_pair.name.c_str(),
              m_url.c_str(), m_pair.videoQueue->CodecName().c_str(), m_pair.audioQueue->CodecName().c_str());
  m_pair.state.store(kRtspPairPlaying, std::memory_order_release);
}

void LiveMediaRtspClient::ArmStreamTimer() {
  const std::uint64_t now = MonotonicMs();
  const std::uint64_t due = m_streamTimer.DueMs();
  m_timer = g_timeout_source_new(static_cast<guint>(due > now ? due - now : 0));
  g_source_set_callback(m_timer, OnStreamTimer, this, nullptr);
  g_source_attach(m_timer, m_context);
}

int LiveMediaRtspClient::OnStreamTimer(void* self) {
  auto* client = static_cast<LiveMediaRtspClient*>(self);
  g_source_unref(client->m_timer);  // GLib keeps it alive until this call returns
  client->m_timer = nullptr;
  const bool readers = client->m_pair.videoQueue->ReaderCount() > 0 || client->m_pair.audioQueue->ReaderCount() > 0;
  if (client->m_streamTimer.Check(MonotonicMs(), readers) == CStreamTimer::Step::Stop) {
    LogActivity("[%s] Media Stream stopped", client->m_pair.name.c_str());
    client->ShutdownStream();
  } else {
    client->ArmStreamTimer();
  }
  return G_SOURCE_REMOVE;
}

void LiveMediaRtspClient::OnBye(int index) {
  Medium* medium = nullptr;
  bool allClosed = true;
  {
    std::lock_guard<std::mutex> hold(m_mediaLock);
    if (index < 0 || index >= static_cast<int>(m_media.size()) || m_media[static_cast<std::size_t>(index)]->closed) {
      return;
    }
    medium = m_media[static_cast<std::size_t>(index)].get();
    medium->closed = true;
    for (const auto& m : m_media) allClosed = allClosed && m->closed;
  }
  TraceInfo(kTrace, "[%s] Received RTCP BYE on %s/%s subsession", m_pair.name.c_str(), medium->mediumName.c_str(),
            medium->codecName.c_str());
  CStreamQueue& queue = QueueOf(medium->video);
  if (queue.ReaderCount() > 0) queue.PushEndOfStream();
  if (allClosed) {
    LogActivity("[%s] Media Stream stopped", m_pair.name.c_str());
    ShutdownStream();
  }
}

void LiveMediaRtspClient::ShutdownStream() {
  m_shuttingDown = true;
  tagRtspStreamPair& pair = m_pair;
  delete this;
  // Stopped only once the client is gone: whoever sees state 4 may pull again.
  pair.state.store(kRtspPairStopped, std::memory_order_release);
}

}  // namespace orun
