#pragma once
// One video stream on GStreamer:
//
//   rtspsrc --(pad-added, media "video")--> decodebin --(pad-added)--> videoconvert --> videoscale --> sink
//      +----(pad-added, other media: dropped)--> fakesink                                               |
//   window handle, given on the "prepare-window-handle" sync message <----------------------------------+
//
// Threads: the user-interface thread makes, plays, stops and destroys it.
// Pads appear on GStreamer's streaming threads, which only link them (and
// add a fakesink for a stream that is not the picture); the
// window handle is set on whichever thread posts the sync message. Bus
// messages are watched on the default main context, which the toolkit runs
// on the user-interface thread: errors are traced there and end the stream,
// as the server's end of stream does, and either is told to the end handler.
// A stop, which holds that thread, is bounded whatever the camera sends
// (CRtspPullConnections).
#include <memory>
#include <string>

#include "platform/video/IVideoInstance.h"
#include "platform/video/RtspPullConnections.h"
#include "platform/video/VideoTransport.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace orun {

class CGstVideoPipeline final : public IVideoPipeline {
 public:
  // A pipeline for location (an "rtsp://" or, through the HTTP tunnel,
  // "rtsph://" address); nullptr with the failed call's name on failure.
  static std::unique_ptr<CGstVideoPipeline> Create(const std::string& location, VideoStreamingMethod method,
                                                   const std::string& sinkName, NativeWindowHandle window,
                                                   std::string* failedCall);
  ~CGstVideoPipeline() override;
  CGstVideoPipeline(const CGstVideoPipeline&) = delete;
  CGstVideoPipeline& operator=(const CGstVideoPipeline&) = delete;

  bool Play(std::string* failedCall) override;
  void Stop() override;
  void SetEndHandler(std::function<void(const VideoStreamEnd&)> ended) override { m_endHandler = std::move(ended); }

  // Whether a bus error ended the stream.
  bool Failed() const { return m_failed; }

 private:
  CGstVideoPipeline(GstElement* pipeline, NativeWindowHandle window, std::string location);
  static int OnSyncMessage(GstBus* bus, GstMessage* message, void* self);
  static int OnBusMessage(GstBus* bus, GstMessage* message, void* self);

  GstElement* m_pipeline;
  NativeWindowHandle m_window;
  std::string m_location;
  CRtspPullConnections m_connections;  // lets a stop end whatever the camera sends
  unsigned m_busWatch = 0;
  bool m_failed = false;
  bool m_ended = false;
  std::function<void(const VideoStreamEnd&)> m_endHandler;
};

}  // namespace orun
