/*
 * Builds a GStreamer pipeline for a request from its URL's query. NewSourceMediaFactory makes the
 * GObject and gives it its own copy of the options; CreateElement, hooked in through the class
 * table, later turns the query into an index, a colour and a launch line, and parses that line.
 * Finalize frees the copy.
 */
#include "tools/rtspsource/SourceMediaFactory.h"

#include <gst/rtsp-server/rtsp-media-factory.h>

#include <cstdio>

#include "tools/rtspsource/SourceStream.h"

namespace {

// The parent comes first, so a pointer to the factory is also one to this struct; the casts below
// rely on it.
struct OrunSourceMediaFactory {
  GstRTSPMediaFactory parent;
  // Owned. It is a raw pointer because g_object_new runs no C++ constructors on the instance.
  orun::RtspSourceOptions* options;
};
struct OrunSourceMediaFactoryClass {
  GstRTSPMediaFactoryClass parentClass;
};

GType orun_source_media_factory_get_type();
G_DEFINE_TYPE(OrunSourceMediaFactory, orun_source_media_factory, GST_TYPE_RTSP_MEDIA_FACTORY)

GstElement* CreateElement(GstRTSPMediaFactory* factory, const GstRTSPUrl* url) {
  const auto* self = reinterpret_cast<const OrunSourceMediaFactory*>(factory);
  const std::optional<int> index = orun::SourceIndexFromQuery(url->query != nullptr ? url->query : "");
  const std::uint32_t rgb = orun::SourceColourRgb(index);
  const std::string line = orun::SourceLaunchLine(rgb, *self->options);
  std::printf("STREAM %s colour 0x%06X\n", url->query != nullptr ? url->query : "", rgb);
  std::fflush(stdout);
  GError* error = nullptr;
  GstElement* element = gst_parse_launch_full(line.c_str(), nullptr, GST_PARSE_FLAG_PLACE_IN_BIN, &error);
  // The parser can set an error and still return a partial element, which is dropped here.
  if (error != nullptr) {
    std::fprintf(stderr, "orun-rtsp-source: the stream cannot be made: %s\n", error->message);
    g_clear_error(&error);
    if (element != nullptr) gst_object_unref(element);
    return nullptr;
  }
  return element;
}

void Finalize(GObject* object) {
  delete reinterpret_cast<OrunSourceMediaFactory*>(object)->options;
  // Chains up last, while the instance memory is still needed for the options.
  G_OBJECT_CLASS(orun_source_media_factory_parent_class)->finalize(object);
}

void orun_source_media_factory_class_init(OrunSourceMediaFactoryClass* factoryClass) {
  GST_RTSP_MEDIA_FACTORY_CLASS(factoryClass)->create_element = CreateElement;
  G_OBJECT_CLASS(factoryClass)->finalize = Finalize;
}

void orun_source_media_factory_init(OrunSourceMediaFactory*) {}

}  // namespace

namespace orun {

GstRTSPMediaFactory* NewSourceMediaFactory(const RtspSourceOptions& options) {
  auto* factory = static_cast<OrunSourceMediaFactory*>(g_object_new(orun_source_media_factory_get_type(), nullptr));
  factory->options = new RtspSourceOptions(options);
  gst_rtsp_media_factory_set_shared(GST_RTSP_MEDIA_FACTORY(factory), options.shared ? TRUE : FALSE);
  return GST_RTSP_MEDIA_FACTORY(factory);
}

}  // namespace orun
