#pragma once
// GStreamer's side of the program's one video instance: the transport of
// the first start and the sink this display suits.
//
// Threads: the user-interface thread only.
#include "platform/video/IVideoInstance.h"
#include "platform/video/VideoTransport.h"

namespace orun {

class CGstVideoInstance final : public IVideoInstance {
 public:
  CGstVideoInstance(const VideoTransport& transport, std::string sinkName)
      : m_transport(transport), m_sinkName(std::move(sinkName)) {}

  // "xvimagesink" when the display offers an XVideo port, else "ximagesink".
  // Not autovideosink: under a virtual display it spends seconds trying a
  // DRM sink, and with DRM access that sink would draw outside the window.
  static std::string ChooseSink();

  std::unique_ptr<IVideoPipeline> CreatePipeline(const std::string& url, NativeWindowHandle window,
                                                 std::string* failedCall) override;

  const std::string& SinkName() const { return m_sinkName; }

 private:
  VideoTransport m_transport;
  std::string m_sinkName;
};

}  // namespace orun
