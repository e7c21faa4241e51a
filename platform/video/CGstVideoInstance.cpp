/*
 * Picks a video sink by trying one out, and builds each pipeline from a stream's address together
 * with the transport and sink name stored in the instance.
 */
#include "platform/video/CGstVideoInstance.h"

#include <gst/gst.h>

#include "platform/video/CGstVideoPipeline.h"

namespace orun {

std::string CGstVideoInstance::ChooseSink() {
  // xvimagesink reaches READY only when it found an XVideo port.
  GstElement* probe = gst_element_factory_make("xvimagesink", nullptr);
  if (probe == nullptr) return "ximagesink";
  // A new element has a floating reference; sinking it makes it ours, so the unref below frees it.
  gst_object_ref_sink(probe);
  const bool ready = gst_element_set_state(probe, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
  // An element must be back in the NULL state before its last reference goes, even when READY
  // failed.
  gst_element_set_state(probe, GST_STATE_NULL);
  gst_object_unref(probe);
  return ready ? "xvimagesink" : "ximagesink";
}

std::unique_ptr<IVideoPipeline> CGstVideoInstance::CreatePipeline(const std::string& url, NativeWindowHandle window,
                                                                  std::string* failedCall) {
  return CGstVideoPipeline::Create(RtspSourceLocation(url, m_transport), m_transport.method, m_sinkName, window,
                                   failedCall);
}

}  // namespace orun
