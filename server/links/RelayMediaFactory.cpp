#include "server/links/RelayMediaFactory.h"

#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <memory>
#include <string>
#include <vector>

#include "common/log/Trace.h"
#include "common/net/VideoRelayRefusal.h"
#include "server/links/CQueueFeeder.h"
#include "server/links/CRelayAdmissions.h"
#include "server/links/CRelayUsers.h"
#include "server/links/CRelaySessions.h"
#include "server/links/CRtspStreamPairs.h"
#include "server/links/RelayMediaLine.h"
#include "server/links/RtspStreamName.h"

namespace {

struct OrunRelayMediaFactory {
  GstRTSPMediaFactory parent;
  orun::CRtspStreamPairs* pairs;
  GMainContext* context;
  orun::CRelaySessions* sessions;
  std::shared_ptr<orun::CRelayUsers>* users;
  std::shared_ptr<orun::CRelayAdmissions>* admissions;
};
struct OrunRelayMediaFactoryClass {
  GstRTSPMediaFactoryClass parentClass;
};

GType orun_relay_media_factory_get_type();
G_DEFINE_TYPE(OrunRelayMediaFactory, orun_relay_media_factory, GST_TYPE_RTSP_MEDIA_FACTORY)

// One viewer's media: its readers, and its count in the name's session.
struct MediaHold {
  std::shared_ptr<void> user;  // first made, last gone
  orun::CRelayUsers* users = nullptr;  // set once it may be failed
  std::vector<std::unique_ptr<orun::CQueueFeeder>> feeders;
  orun::CRelaySessions* sessions = nullptr;  // set once counted
  std::string name;
  ~MediaHold() {
    if (users != nullptr) users->Forget(this);
    feeders.clear();  // the readers go before the session does
    if (sessions != nullptr) sessions->Close(name);
  }
};

// The place among the source's viewers of the connection making the media:
// the one its DESCRIBE was admitted with, else (a SETUP without DESCRIBE) a
// new one; nullptr when the bound is reached.
std::shared_ptr<void> PlaceOfCurrentViewer(const OrunRelayMediaFactory& self, int source) {
  GstRTSPContext* context = gst_rtsp_context_get_current();
  if (context != nullptr && context->client != nullptr) {
    const auto* held = static_cast<const std::shared_ptr<void>*>(g_object_get_data(G_OBJECT(context->client),
                                                                                   orun::kRelayPlaceKey));
    if (held != nullptr && *held) return *held;
  }
  return (*self.admissions)->Admit(source);
}

GstElement* CreateElement(GstRTSPMediaFactory* factory, const GstRTSPUrl* url) {
  const auto* self = reinterpret_cast<const OrunRelayMediaFactory*>(factory);
  const std::string name = orun::RelayStreamName(url);
  const orun::RtspStreamName parsed = orun::ParseRtspStreamName(name);
  if (parsed.kind != orun::RtspStreamName::Kind::Source) {
    orun::TracePrint("***ERROR*** Request for Media Stream from '%s' invalid", name.c_str());
    return nullptr;
  }
  orun::tagRtspStreamPair* pair = self->pairs->Pair(parsed.source);
  orun::CStreamQueue* queues[] = {pair->videoQueue, pair->audioQueue};
  std::string line = "(";
  std::vector<orun::CStreamQueue*> fed;
  for (orun::CStreamQueue* queue : queues) {
    const auto medium = orun::RelayMediaLineFor(queue->Format(), static_cast<int>(fed.size()));
    if (!medium) continue;
    line += " appsrc name=src" + std::to_string(fed.size()) +
            " is-live=true format=time caps=\"" + medium->caps + "\" ! " + medium->payloader;
    fed.push_back(queue);
  }
  line += " )";
  if (fed.empty()) return nullptr;  // nothing received from the source yet
  GError* error = nullptr;
  GstElement* element = gst_parse_launch_full(line.c_str(), nullptr, GST_PARSE_FLAG_PLACE_IN_BIN, &error);
  if (error != nullptr) {
    orun::TraceError(orun::TraceCode(orun::kTraceRtspClient), "The media of '%s' cannot be made: %s", name.c_str(),
                     error->message);
    g_clear_error(&error);
    if (element != nullptr) gst_object_unref(element);
    return nullptr;
  }
  // Each reader holds the viewer's place: a place is free again only once
  // its readers have gone, so an admitted viewer always finds its readers.
  std::shared_ptr<void> place = PlaceOfCurrentViewer(*self, parsed.source);
  if (!place) {
    gst_object_unref(element);
    return nullptr;
  }
  auto hold = std::make_unique<MediaHold>();
  hold->user = (*self->users)->Enter();
  for (std::size_t i = 0; i < fed.size(); ++i) {
    GstElement* appsrc = gst_bin_get_by_name(GST_BIN(element), ("src" + std::to_string(i)).c_str());
    hold->feeders.push_back(std::make_unique<orun::CQueueFeeder>(
        self->context, *fed[i], appsrc, fed[i]->Kind() == orun::StreamKind::Video ? "video" : "audio", place));
    gst_object_unref(appsrc);
    if (!hold->feeders.back()->HasReader()) {
      // A 51st viewer of one queue reads nothing: no media.
      gst_object_unref(element);
      return nullptr;
    }
  }
  if (!self->sessions->Open(name, parsed)) {
    gst_object_unref(element);
    return nullptr;
  }
  hold->sessions = self->sessions;
  hold->name = name;
  // A media made while the relay stops could wait for a first frame that no one feeds.
  const bool made = (*self->users)->Remember(hold.get(), [feeders = &hold->feeders] {
    for (auto& feeder : *feeders) feeder->Fail();
  });
  if (!made) {
    gst_object_unref(element);
    return nullptr;
  }
  hold->users = self->users->get();
  // The readers and the session's count go when the media's element does.
  g_object_set_data_full(G_OBJECT(element), "orun-media", hold.release(), [](gpointer data) {
    delete static_cast<MediaHold*>(data);
  });
  return element;
}

// A viewer's frames go out as they come (see the connections' play mode,
// which keeps the library's rate control off for TCP viewers): the UDP
// sinks, made at a SETUP, do not wait for each frame's time either, and no
// sink has a processing deadline to keep (with one, the live media warned
// at every session that it could not buffer for it).
void SendAsTheyCome(GstBin*, GstBin*, GstElement* element, gpointer) {
  if (!GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK)) return;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "sync") != nullptr) {
    g_object_set(element, "sync", FALSE, nullptr);
  }
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "processing-deadline") != nullptr) {
    g_object_set(element, "processing-deadline", static_cast<guint64>(0), nullptr);
  }
}

GstElement* CreatePipeline(GstRTSPMediaFactory* factory, GstRTSPMedia* media) {
  GstElement* pipeline =
      GST_RTSP_MEDIA_FACTORY_CLASS(orun_relay_media_factory_parent_class)->create_pipeline(factory, media);
  if (pipeline != nullptr) g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(SendAsTheyCome), nullptr);
  return pipeline;
}

void FinalizeFactory(GObject* object) {
  delete reinterpret_cast<OrunRelayMediaFactory*>(object)->users;
  delete reinterpret_cast<OrunRelayMediaFactory*>(object)->admissions;
  G_OBJECT_CLASS(orun_relay_media_factory_parent_class)->finalize(object);
}

void orun_relay_media_factory_class_init(OrunRelayMediaFactoryClass* factoryClass) {
  GST_RTSP_MEDIA_FACTORY_CLASS(factoryClass)->create_element = CreateElement;
  GST_RTSP_MEDIA_FACTORY_CLASS(factoryClass)->create_pipeline = CreatePipeline;
  G_OBJECT_CLASS(factoryClass)->finalize = FinalizeFactory;
}

void orun_relay_media_factory_init(OrunRelayMediaFactory* factory) {
  factory->users = new std::shared_ptr<orun::CRelayUsers>(std::make_shared<orun::CRelayUsers>());
  factory->admissions = new std::shared_ptr<orun::CRelayAdmissions>(std::make_shared<orun::CRelayAdmissions>());
}

}  // namespace

namespace orun {
namespace {

// A camera's encoding name in a reason phrase: one line of plain characters.
std::string ReasonText(const std::string& codec) {
  std::string text;
  for (const char c : codec) text += g_ascii_isalnum(c) || c == '-' || c == '_' || c == '.' ? c : '?';
  return text;
}

}  // namespace

std::string RelayStreamName(const GstRTSPUrl* url) {
  std::string name = url->abspath != nullptr ? url->abspath : "";
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  if (url->query != nullptr) name += std::string("?") + url->query;
  return name;
}

std::shared_ptr<CRelayUsers> RelayUsersOf(GstRTSPMediaFactory* factory) {
  if (!G_TYPE_CHECK_INSTANCE_TYPE(factory, orun_relay_media_factory_get_type())) return nullptr;
  return *reinterpret_cast<const OrunRelayMediaFactory*>(factory)->users;
}

RelayAdmission AdmitRelayViewer(GstRTSPMediaFactory* factory, const std::string& name) {
  RelayAdmission admission;
  if (!G_TYPE_CHECK_INSTANCE_TYPE(factory, orun_relay_media_factory_get_type())) return admission;
  const auto* self = reinterpret_cast<const OrunRelayMediaFactory*>(factory);
  const RtspStreamName parsed = ParseRtspStreamName(name);
  if (parsed.kind == RtspStreamName::Kind::Invalid) {
    TracePrint("***ERROR*** Request for Media Stream from '%s' invalid", name.c_str());
    admission.answer = RelayAnswer::NotFound;
    return admission;
  }
  if (parsed.kind != RtspStreamName::Kind::Source) return admission;  // not mounted: not found
  if (!self->sessions->IsSourceLabel(parsed.source)) {
    admission.answer = RelayAnswer::NotFound;
    return admission;
  }
  admission.answer = RelayAnswer::Unavailable;
  tagRtspStreamPair* pair = self->pairs->Pair(parsed.source);
  if (pair->videoQueue->CodecName().empty()) {
    const std::string codec = pair->videoQueue->UnrelayableCodec();
    if (!codec.empty()) {
      admission.reason = std::string(kVideoNotRelayedReason) + ReasonText(codec);
      return admission;
    }
  }
  bool known = false;
  for (CStreamQueue* queue : {pair->videoQueue, pair->audioQueue}) {
    if (queue->CodecName().empty()) continue;
    known = true;
    if (queue->ReaderCount() >= CStreamQueue::kMaxReaders) return admission;
  }
  if (!known || !self->sessions->CanOpen(name)) return admission;
  admission.place = (*self->admissions)->Admit(parsed.source);
  if (admission.place) admission.answer = RelayAnswer::Serve;
  return admission;
}

GstRTSPMediaFactory* NewRelayMediaFactory(CRtspStreamPairs& pairs, GMainContext* context, CRelaySessions& sessions) {
  auto* factory = static_cast<OrunRelayMediaFactory*>(g_object_new(orun_relay_media_factory_get_type(), nullptr));
  factory->pairs = &pairs;
  factory->context = context;
  factory->sessions = &sessions;
  gst_rtsp_media_factory_set_shared(GST_RTSP_MEDIA_FACTORY(factory), FALSE);
  return GST_RTSP_MEDIA_FACTORY(factory);
}

}  // namespace orun
