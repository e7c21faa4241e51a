#pragma once
// The video service: a player per video source, by the source's client
// index, each in a window of its own.
//
//   StartVideo(n) -- trace method, read address --> 100 ms timer of slot n
//     --> instance (first start only: it keeps that start's transport)
//     --> window --> pipeline (url, window) --> Play
//
// The library is checked once, when the object is made. A stop, a closed
// window or ReleaseAllVideo releases the pipeline first, then its window. A
// stream that ends by itself (a camera the server cannot relay, a camera
// that stops) leaves its window open, saying why (VideoEndText), and traced.
// A window closed while its stream had ended or shown no picture for
// kStalledMs (the panel lets go of a source that went off line) says why
// through the status sayer (the panel's status line), and traced.
// A failed start leaves nothing in the slot (the listen stays latched).
//
// Threads: the user-interface thread only, timers included.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deskset/IUiTimerFactory.h"
#include "deskset/IVideoService.h"
#include "deskset/IVideoWindowFactory.h"
#include "deskset/VideoStreamSettings.h"
#include "platform/video/IVideoPipelineFactory.h"

namespace orun {

class CVideoPlayers final : public IVideoService {
 public:
  static constexpr int kSlots = 1000;        // client indexes 0..999
  static constexpr int kStartDelayMs = 100;  // lets the server set the stream up first
  static constexpr std::int64_t kStalledMs = 2000;  // a camera's picture that stopped: twice a slow key frame interval

  using SettingsReader = std::function<VideoStreamSettings()>;
  using StatusSayer = std::function<void(const std::string& text)>;

  // The factories must outlive the object.
  CVideoPlayers(IVideoPipelineFactory& pipelines, IVideoWindowFactory& windows, IUiTimerFactory& timers,
                SettingsReader readSettings);
  ~CVideoPlayers() override;
  CVideoPlayers(const CVideoPlayers&) = delete;
  CVideoPlayers& operator=(const CVideoPlayers&) = delete;

  bool IsVideoLoaded() const override { return m_loaded; }
  void StartVideo(int sourceClient) override;
  void StopVideo(int sourceClient) override;
  void ReleaseAllVideo() override;

  // Whether slot sourceClient holds a player; whether its start is waiting.
  bool HasPlayer(int sourceClient) const;
  // Where a window that closed on a stopped stream says why; none by default.
  void SetStatusSayer(StatusSayer say) { m_say = std::move(say); }
  bool IsStartPending(int sourceClient) const;

 private:
  struct Slot {
    std::unique_ptr<IUiTimer> startTimer;  // made at the slot's first start
    std::string pendingUrl;
    VideoTransport pendingTransport;
    std::unique_ptr<IVideoWindow> window;
    std::unique_ptr<IVideoPipeline> pipeline;
    std::string endText;  // why the stream ended by itself; empty while it plays
  };

  static bool IsSlot(int sourceClient) { return sourceClient >= 0 && sourceClient < kSlots; }
  static VideoTransport TraceTransport(const VideoStreamSettings& settings);
  void OnStartDue(int sourceClient);
  void OnEnded(int sourceClient, const VideoStreamEnd& end);
  bool EnsureInstance(const VideoTransport& transport);
  void Release(Slot& slot);

  IVideoPipelineFactory& m_pipelines;
  IVideoWindowFactory& m_windows;
  IUiTimerFactory& m_timers;
  SettingsReader m_readSettings;
  StatusSayer m_say;
  bool m_loaded = false;
  std::unique_ptr<IVideoInstance> m_instance;
  std::vector<Slot> m_slots;
};

}  // namespace orun
