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
// as the server's end of stream does and kNoPictureMs without a picture
// (a camera that stopped: the relay and rtspsrc wait on; kNoFirstPictureMs
// before the first); each is told to the end handler. The sink's pad notes each picture's time (an
// atomic, on the streaming thread); a 1 s timer on that context looks at it.
// A stop, which holds that thread, is bounded whatever the camera sends
// (CRtspPullConnections).
#include <atomic>
#include <cstdint>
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
  static constexpr std::int64_t kNoPictureMs = 5000;
  static constexpr std::int64_t kNoFirstPictureMs = 15000;  // from Play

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
  std::int64_t MsWithoutPicture() const override;

  // Whether a bus error ended the stream.
  bool Failed() const { return m_failed; }

 private:
  CGstVideoPipeline(GstElement* pipeline, NativeWindowHandle window, std::string location);
  static int OnSyncMessage(GstBus* bus, GstMessage* message, void* self);
  static int OnBusMessage(GstBus* bus, GstMessage* message, void* self);
  static int OnWatchPictures(void* self);
  void End(const VideoStreamEnd& end);

  GstElement* m_pipeline;
  NativeWindowHandle m_window;
  std::string m_location;
  CRtspPullConnections m_connections;  // lets a stop end whatever the camera sends
  unsigned m_busWatch = 0;
  unsigned m_pictureWatch = 0;
  std::int64_t m_playUs = 0;
  std::atomic<std::int64_t> m_lastPictureUs{0};  // g_get_monotonic_time of the last picture; 0 before the first
  bool m_failed = false;
  bool m_ended = false;
  std::function<void(const VideoStreamEnd&)> m_endHandler;
};

}  // namespace orun
