#pragma once
// The pull of one RTSP video source on rtspsrc: DESCRIBE, SETUP of every
// medium that has a depayloader (of the video streams only the first such
// is relayed, any other goes to a discarding sink; a camera with none keeps
// its video codec in the video queue), over UDP or tunnelled over HTTP when
// the pair has a tunnel port, PLAY, and each medium's frames through an
// appsink into the pair's video or audio queue. The stream timer ends a
// pull nobody watches; an RTCP BYE gives that medium's readers an end of stream.
//
// Threads: Create and every step run on the media thread, the one that
// iterates the GLib context given (the bus and the timer are attached to
// it), so the pair's state has one writer. Frames are stored on GStreamer's
// streaming threads. The client deletes itself when the pull shuts down.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/video/RtspPullConnections.h"
#include "server/links/CStreamTimer.h"
#include "server/links/RtspStreamPair.h"

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstCaps GstCaps;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace orun {

class CStreamQueue;
class CStreamQueueSink;

class LiveMediaRtspClient {
 public:
  static constexpr char kUserAgent[] = "Lumicast.exe (LIVE555 Streaming Media v2012.05.17)";

  // Starts the pull of pair from url (tunnelled to tunnelPort when not 0);
  // pair state 2. nullptr (traced, state unchanged) when it cannot be made.
  static LiveMediaRtspClient* Create(GMainContext* context, tagRtspStreamPair& pair, const std::string& url,
                                     std::uint16_t tunnelPort);
  // Ends the pull (TEARDOWN when it was set up), pair state 4; deletes this.
  void ShutdownStream();
  // The pull plays and received no frame for silentMs: its source is lost
  // (traced as such), the pull ends as ShutdownStream.
  void EndSilent(std::uint64_t silentMs);

 private:
  struct Medium;

  LiveMediaRtspClient(GMainContext* context, tagRtspStreamPair& pair, std::string url);
  ~LiveMediaRtspClient();
  bool Start(std::uint16_t tunnelPort, std::string& error);

  static int OnSelectStream(GstElement*, unsigned num, GstCaps* caps, void* self);
  static void OnSdp(GstElement*, void* sdp, void* self);
  static void OnPadAdded(GstElement*, GstPad* pad, void* self);
  static void OnNoMorePads(GstElement*, void* self);
  static int OnBusMessage(GstBus*, GstMessage* message, void* self);
  static int OnStreamTimer(void* self);

  void Post(const char* name, int medium = -1);
  void OnError(const std::string& text);
  void OnStarted();
  void OnBye(int medium);
  void ArmStreamTimer();
  void EmptyCodecNames();
  void NoteUnrelayableVideo();
  void Discard(GstPad* pad);
  CStreamQueue& QueueOf(bool video);

  GMainContext* m_context;
  tagRtspStreamPair& m_pair;
  std::string m_url;
  GstElement* m_pipeline = nullptr;
  GstElement* m_source = nullptr;
  GSource* m_busWatch = nullptr;
  GSource* m_timer = nullptr;
  CRtspPullConnections m_connections;  // lets the pull end whatever its camera sends
  CStreamTimer m_streamTimer;
  std::atomic<int> m_sdpMedia{-1};
  std::atomic<int> m_videoStream{-1};  // the stream relayed as the video, -1 before it is chosen  // media in the description; -1 before DESCRIBE succeeded
  bool m_started = false;
  bool m_shuttingDown = false;
  std::mutex m_mediaLock;  // m_media: added on streaming threads, read on the media thread
  std::vector<std::unique_ptr<Medium>> m_media;
  std::string m_unrelayableVideo;  // the first video stream's encoding that cannot be relayed (m_mediaLock)
};

}  // namespace orun
