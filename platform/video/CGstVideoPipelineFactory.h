#pragma once
// The video library on GStreamer: it is loaded when gst_init_check succeeds
// and rtspsrc, decodebin, videoconvert, videoscale and ximagesink exist.
//
// Threads: the user-interface thread only (see CGstVideoPipeline for the
// bus and streaming threads).
#include "platform/video/IVideoPipelineFactory.h"

namespace orun {

class CGstVideoPipelineFactory final : public IVideoPipelineFactory {
 public:
  bool Load() override;
  std::unique_ptr<IVideoInstance> CreateInstance(const VideoTransport& transport, std::string* failedCall) override;

 private:
  bool m_loaded = false;
};

}  // namespace orun
