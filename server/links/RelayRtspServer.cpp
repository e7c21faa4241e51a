#include "server/links/RelayRtspServer.h"

#include <gst/rtsp-server/rtsp-server.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "server/links/CRelayMounts.h"
#include "server/links/CRelayUsers.h"
#include "server/links/RelayMediaFactory.h"
#include "server/links/RtspStreamName.h"

namespace {

// The connections: the description of every media carries our texts.
struct OrunRelayClient {
  GstRTSPClient parent;
};
struct OrunRelayClientClass {
  GstRTSPClientClass parentClass;
};
GType orun_relay_client_get_type();
G_DEFINE_TYPE(OrunRelayClient, orun_relay_client, GST_TYPE_RTSP_CLIENT)

// H.264 goes out in FU-A fragments, which only packetization mode 1 allows;
// the payloader leaves the mode out when it was given the source's
// parameter sets, so every H.264 format says it here.
void DescribePacketizationMode(GstSDPMessage* sdp) {
  for (guint m = 0; m < gst_sdp_message_medias_len(sdp); ++m) {
    auto* medium = &g_array_index(sdp->medias, GstSDPMedia, m);
    const gchar* rtpmap = gst_sdp_media_get_attribute_val(medium, "rtpmap");
    if (rtpmap == nullptr || std::strstr(rtpmap, " H264/") == nullptr) continue;
    const std::string type(rtpmap, std::strcspn(rtpmap, " "));
    bool described = false;
    for (guint a = 0; a < gst_sdp_media_attributes_len(medium); ++a) {
      const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(medium, a);
      if (g_strcmp0(attribute->key, "fmtp") != 0 || attribute->value == nullptr) continue;
      described = true;
      const std::string value = attribute->value;
      if (value.find("packetization-mode=") != std::string::npos) break;
      const std::size_t space = value.find(' ');
      const std::string rest = space == std::string::npos ? "" : value.substr(space + 1);
      const std::string fixed = type + " packetization-mode=1" + (rest.empty() ? "" : ";" + rest);
      GstSDPAttribute replaced;
      gst_sdp_attribute_set(&replaced, "fmtp", fixed.c_str());
      gst_sdp_media_replace_attribute(medium, a, &replaced);
      break;
    }
    if (!described) gst_sdp_media_add_attribute(medium, "fmtp", (type + " packetization-mode=1").c_str());
  }
}

// A request's path: the path and the query as the viewer wrote them, a
// source's name in its plain spelling, so that SETUP, PLAY and TEARDOWN to
// the URL the viewer used, or to the Content-Base (made from this path,
// query and all), find its media, however the viewer padded its numbers. A
// closing "/" (a Content-Base's) names the same media.
std::string RequestPath(const GstRTSPUrl* url) {
  std::string path = "/" + orun::RelayStreamName(url);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t end = path.find('/', 1);
  const std::size_t length = end == std::string::npos ? std::string::npos : end - 1;
  const orun::RtspStreamName parsed = orun::ParseRtspStreamName(std::string_view(path).substr(1, length));
  if (parsed.kind == orun::RtspStreamName::Kind::Source) path.replace(1, length, orun::PlainRtspStreamName(parsed));
  return path;
}

// The mount a request's media is made at: its path's source name, or none.
std::string MountOf(const GstRTSPUrl* url) {
  const std::string path = RequestPath(url);
  const std::string mount = path.substr(0, path.find('/', 1));
  const orun::RtspStreamName parsed = orun::ParseRtspStreamName(std::string_view(mount).substr(1));
  return parsed.kind == orun::RtspStreamName::Kind::Source ? mount : "";
}

gchar* MakePathFromUri(GstRTSPClient*, const GstRTSPUrl* url) { return g_strdup(RequestPath(url).c_str()); }

GstSDPMessage* CreateSdp(GstRTSPClient* client, GstRTSPMedia* media) {
  GstSDPMessage* sdp = GST_RTSP_CLIENT_CLASS(orun_relay_client_parent_class)->create_sdp(client, media);
  if (sdp == nullptr) return nullptr;
  DescribePacketizationMode(sdp);
  gst_sdp_message_set_session_name(sdp, orun::kRelaySessionName);
  gst_sdp_message_set_information(sdp, orun::kRelaySessionInformation);
  gst_sdp_message_add_attribute(sdp, "x-qt-text-nam", orun::kRelaySessionName);
  gst_sdp_message_add_attribute(sdp, "x-qt-text-inf", orun::kRelaySessionInformation);
  return sdp;
}

GstRTSPMediaFactory* RelayFactoryOf(GstRTSPMountPoints* mounts);

constexpr char kReasonKey[] = "orun-reason";
orun::CRelayMounts* RelayMountsOf(GstRTSPMountPoints* mounts);

// Keeps token (a hold, a count) as object's key until the object goes or
// another token takes the key.
void KeepHold(GObject* object, const char* key, std::shared_ptr<void> token) {
  g_object_set_data_full(object, key, new std::shared_ptr<void>(std::move(token)),
                         [](gpointer kept) { delete static_cast<std::shared_ptr<void>*>(kept); });
}

// A name that is no source's is answered 404, a source that cannot be served
// now 503, before any media is made. A viewer served holds its place among
// the source's viewers and the source's mount, by its connection, until it
// describes another or ends (its SETUP finds the mount, its media the place).
GstRTSPStatusCode PreDescribe(GstRTSPClient* client, GstRTSPContext* context) {
  GstRTSPStatusCode status = GST_RTSP_STS_OK;
  GstRTSPMountPoints* mounts = gst_rtsp_client_get_mount_points(client);
  GstRTSPMediaFactory* factory = mounts != nullptr ? RelayFactoryOf(mounts) : nullptr;
  if (factory != nullptr && context->uri != nullptr) {
    // A connection describing again gives up its place first.
    g_object_set_data(G_OBJECT(client), orun::kRelayPlaceKey, nullptr);
    orun::RelayAdmission admission = orun::AdmitRelayViewer(factory, orun::RelayStreamName(context->uri));
    switch (admission.answer) {
      case orun::RelayAnswer::NotFound:
        status = GST_RTSP_STS_NOT_FOUND;
        break;
      case orun::RelayAnswer::Unavailable:
        status = GST_RTSP_STS_SERVICE_UNAVAILABLE;
        if (!admission.reason.empty()) {
          g_object_set_data_full(G_OBJECT(client), kReasonKey, g_strdup(admission.reason.c_str()), g_free);
        }
        break;
      case orun::RelayAnswer::Serve:
        KeepHold(G_OBJECT(client), orun::kRelayPlaceKey, std::move(admission.place));
        if (const std::string mount = MountOf(context->uri); !mount.empty()) {
          KeepHold(G_OBJECT(client), "orun-mount", RelayMountsOf(mounts)->Hold(mount));
        }
        break;
    }
  }
  if (mounts != nullptr) g_object_unref(mounts);
  return status;
}

// A refusal that says more than its code (a camera whose video cannot be
// relayed) carries it as its reason phrase.
void SendMessage(GstRTSPClient* client, GstRTSPContext*, GstRTSPMessage* message) {
  gchar* reason = static_cast<gchar*>(g_object_steal_data(G_OBJECT(client), kReasonKey));
  if (reason == nullptr) return;
  if (gst_rtsp_message_get_type(message) == GST_RTSP_MESSAGE_RESPONSE &&
      message->type_data.response.code == GST_RTSP_STS_SERVICE_UNAVAILABLE) {
    g_free(message->type_data.response.reason);
    message->type_data.response.reason = reason;
    return;
  }
  g_free(reason);
}

// A viewer's frames go out as they come: the library's rate control (the
// default of every PLAY) makes a TCP viewer's sink wait for each frame's
// time on the clock, and a frame stamped ahead of it (its media's first
// frame came late, as a pull's first frames do after the jitter buffer's
// wait) held that frame and every later one as long. The UDP sinks are
// kept from waiting by the media factory.
GstRTSPStatusCode AdjustPlayMode(GstRTSPClient*, GstRTSPContext*, GstRTSPTimeRange**, GstSeekFlags*, gdouble*,
                                 GstClockTime*, gboolean* rateControl) {
  *rateControl = FALSE;
  return GST_RTSP_STS_OK;
}

void orun_relay_client_class_init(OrunRelayClientClass* c) {
  GST_RTSP_CLIENT_CLASS(c)->create_sdp = CreateSdp;
  GST_RTSP_CLIENT_CLASS(c)->pre_describe_request = PreDescribe;
  GST_RTSP_CLIENT_CLASS(c)->make_path_from_uri = MakePathFromUri;
  GST_RTSP_CLIENT_CLASS(c)->adjust_play_mode = AdjustPlayMode;
  GST_RTSP_CLIENT_CLASS(c)->send_message = SendMessage;
}
void orun_relay_client_init(OrunRelayClient*) {}

// The server: its connections are ours, set up as the default ones are.
struct OrunRelayServer {
  GstRTSPServer parent;
};
struct OrunRelayServerClass {
  GstRTSPServerClass parentClass;
};
GType orun_relay_server_get_type();
G_DEFINE_TYPE(OrunRelayServer, orun_relay_server, GST_TYPE_RTSP_SERVER)

GstRTSPClient* CreateClient(GstRTSPServer* server) {
  auto* client = GST_RTSP_CLIENT(g_object_new(orun_relay_client_get_type(), nullptr));
  GstRTSPSessionPool* sessions = gst_rtsp_server_get_session_pool(server);
  GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
  GstRTSPThreadPool* threads = gst_rtsp_server_get_thread_pool(server);
  gst_rtsp_client_set_session_pool(client, sessions);
  gst_rtsp_client_set_mount_points(client, mounts);
  gst_rtsp_client_set_thread_pool(client, threads);
  gst_rtsp_client_set_content_length_limit(client, gst_rtsp_server_get_content_length_limit(server));
  // The connection reads the pairs and sessions (its answers, its media) until it ends.
  GstRTSPMediaFactory* factory = mounts != nullptr ? RelayFactoryOf(mounts) : nullptr;
  if (std::shared_ptr<orun::CRelayUsers> users = factory != nullptr ? orun::RelayUsersOf(factory) : nullptr) {
    KeepHold(G_OBJECT(client), "orun-user", users->Enter());
  }
  for (gpointer object : {static_cast<gpointer>(sessions), static_cast<gpointer>(mounts), static_cast<gpointer>(threads)}) {
    if (object != nullptr) g_object_unref(object);
  }
  return client;
}

void orun_relay_server_class_init(OrunRelayServerClass* c) { GST_RTSP_SERVER_CLASS(c)->create_client = CreateClient; }
void orun_relay_server_init(OrunRelayServer*) {}

// The mount points: a source's name is mounted while a connection that
// described it or a media made at it holds it.
struct OrunRelayMounts {
  GstRTSPMountPoints parent;
  GstRTSPMediaFactory* factory;
  std::shared_ptr<orun::CRelayMounts>* table;
  gulong constructed;
};
struct OrunRelayMountsClass {
  GstRTSPMountPointsClass parentClass;
};
GType orun_relay_mounts_get_type();
G_DEFINE_TYPE(OrunRelayMounts, orun_relay_mounts, GST_TYPE_RTSP_MOUNT_POINTS)

// The DESCRIBE's path, as every other request's.
gchar* MakePath(GstRTSPMountPoints*, const GstRTSPUrl* url) { return g_strdup(RequestPath(url).c_str()); }

// A media holds its mount from its making (at a DESCRIBE or a SETUP, whose
// URL is the current request's) until it is unprepared.
void HoldForMedia(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer mounts) {
  GstRTSPContext* context = gst_rtsp_context_get_current();
  const std::string mount = context != nullptr && context->uri != nullptr ? MountOf(context->uri) : "";
  if (mount.empty()) return;
  KeepHold(G_OBJECT(media), "orun-mount", (*static_cast<OrunRelayMounts*>(mounts)->table)->Hold(mount));
  g_signal_connect(media, "unprepared", G_CALLBACK(+[](GstRTSPMedia* unprepared, gpointer) {
                     g_object_set_data(G_OBJECT(unprepared), "orun-mount", nullptr);
                   }),
                   nullptr);
}

void Finalize(GObject* object) {
  auto* self = reinterpret_cast<OrunRelayMounts*>(object);
  if (self->factory != nullptr) g_signal_handler_disconnect(self->factory, self->constructed);
  if (self->table != nullptr) (*self->table)->Detach();
  delete self->table;
  g_clear_object(&self->factory);
  G_OBJECT_CLASS(orun_relay_mounts_parent_class)->finalize(object);
}

void orun_relay_mounts_class_init(OrunRelayMountsClass* c) {
  GST_RTSP_MOUNT_POINTS_CLASS(c)->make_path = MakePath;
  G_OBJECT_CLASS(c)->finalize = Finalize;
}
void orun_relay_mounts_init(OrunRelayMounts*) {}

GstRTSPMediaFactory* RelayFactoryOf(GstRTSPMountPoints* mounts) {
  if (!G_TYPE_CHECK_INSTANCE_TYPE(mounts, orun_relay_mounts_get_type())) return nullptr;
  return reinterpret_cast<OrunRelayMounts*>(mounts)->factory;
}

orun::CRelayMounts* RelayMountsOf(GstRTSPMountPoints* mounts) {
  if (!G_TYPE_CHECK_INSTANCE_TYPE(mounts, orun_relay_mounts_get_type())) return nullptr;
  return reinterpret_cast<OrunRelayMounts*>(mounts)->table->get();
}

}  // namespace

namespace orun {

GstRTSPServer* NewRelayRtspServer() {
  GstRTSPServer* server = GST_RTSP_SERVER(g_object_new(orun_relay_server_get_type(), nullptr));
  // A thread for each connection: with the library's one thread a port's
  // connections wait on each other, and a DESCRIBE waiting for a source's
  // first frame (a camera restarting) held every TEARDOWN, OPTIONS and
  // DESCRIBE of that port.
  GstRTSPThreadPool* threads = gst_rtsp_server_get_thread_pool(server);
  gst_rtsp_thread_pool_set_max_threads(threads, -1);
  g_object_unref(threads);
  return server;
}

void CloseRelayViewers(GstRTSPServer* server) {
  g_list_free(gst_rtsp_server_client_filter(
      server, [](GstRTSPServer*, GstRTSPClient*, gpointer) { return GST_RTSP_FILTER_REMOVE; }, nullptr));
  GstRTSPSessionPool* sessions = gst_rtsp_server_get_session_pool(server);
  g_list_free(gst_rtsp_session_pool_filter(
      sessions, [](GstRTSPSessionPool*, GstRTSPSession*, gpointer) { return GST_RTSP_FILTER_REMOVE; }, nullptr));
  g_object_unref(sessions);
}

bool AwaitRelayViewersEnd(GstRTSPMountPoints* mounts, unsigned boundMs) {
  GstRTSPMediaFactory* factory = RelayFactoryOf(mounts);
  std::shared_ptr<CRelayUsers> users = factory != nullptr ? RelayUsersOf(factory) : nullptr;
  if (!users) return true;
  users->FailAll();
  return users->WaitNone(boundMs);
}

GstRTSPMountPoints* NewRelayMountPoints(GstRTSPMediaFactory* factory) {
  auto* mounts = static_cast<OrunRelayMounts*>(g_object_new(orun_relay_mounts_get_type(), nullptr));
  mounts->factory = GST_RTSP_MEDIA_FACTORY(g_object_ref(factory));
  mounts->table =
      new std::shared_ptr<CRelayMounts>(std::make_shared<CRelayMounts>(GST_RTSP_MOUNT_POINTS(mounts), factory));
  mounts->constructed = g_signal_connect(factory, "media-constructed", G_CALLBACK(HoldForMedia), mounts);
  return GST_RTSP_MOUNT_POINTS(mounts);
}

std::size_t RelayMountCount(GstRTSPMountPoints* mounts) {
  const CRelayMounts* table = RelayMountsOf(mounts);
  return table != nullptr ? table->Count() : 0;
}

}  // namespace orun
