/*
 * Starts GStreamer and looks up the elements a pipeline needs, keeping the outcome in m_loaded,
 * without which CreateInstance makes no instance.
 */
#include "platform/video/CGstVideoPipelineFactory.h"

#include <gst/gst.h>

#include "platform/PlatformLog.h"
#include "platform/video/CGstVideoInstance.h"

namespace orun {
namespace {

constexpr const char* kRequiredElements[] = {"rtspsrc", "decodebin", "videoconvert", "videoscale", "ximagesink"};

bool ElementExists(const char* name) {
  GstElementFactory* factory = gst_element_factory_find(name);
  if (factory == nullptr) return false;
  // The find returned a reference of its own; without this each successful lookup would leak one.
  gst_object_unref(factory);
  return true;
}

}  // namespace

// Each way out sets m_loaded, so a failed second call withdraws an earlier success.
bool CGstVideoPipelineFactory::Load() {
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    PlatformLog("Video: gst_init_check() failed: %s", error != nullptr ? error->message : "unknown error");
    // Does nothing when error is still null, the case the message above covers with "unknown
    // error".
    g_clear_error(&error);
    return m_loaded = false;
  }
  for (const char* name : kRequiredElements) {
    if (!ElementExists(name)) {
      PlatformLog("Video: the GStreamer element %s is missing", name);
      return m_loaded = false;
    }
  }
  return m_loaded = true;
}

std::unique_ptr<IVideoInstance> CGstVideoPipelineFactory::CreateInstance(const VideoTransport& transport,
                                                                         std::string* failedCall) {
  // The elements may have gone since Load (or Load was never called).
  for (const char* name : kRequiredElements) {
    if (!m_loaded || !ElementExists(name)) {
      *failedCall = "gst_element_factory_find";
      return nullptr;
    }
  }
  return std::make_unique<CGstVideoInstance>(transport, CGstVideoInstance::ChooseSink());
}

}  // namespace orun
