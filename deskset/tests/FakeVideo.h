/*
 * Plays both the video library and the window factory, so the events of pipelines and windows land
 * in one list and their relative order can be checked. An instance makes pipelines, and a pipeline
 * is tied to its window by the handle. Destructors record too, which makes the order of release
 * part of what a test sees. The test triggers a close box or the end of a stream through the two
 * handler maps.
 */
#pragma once
// A video library and windows for the video service's tests: they record
// what was made, played, stopped and destroyed, in order, and fail at the
// step a test names.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "deskset/IVideoWindowFactory.h"
#include "platform/video/IVideoPipelineFactory.h"

namespace orun::test {

class CFakeVideo final : public IVideoPipelineFactory, public IVideoWindowFactory {
 public:
  bool loads = true;
  std::string failCall;  // "instance", "pipeline" or "play": that step fails
  bool windowsFail = false;
  std::vector<std::string> events;
  std::vector<VideoTransport> instances;
  // An entry appears when the window is made and goes when the window is destroyed.
  std::map<int, std::function<void()>> closeWindow;  // by source: what the close box does
  // An entry lasts from SetEndHandler until its pipeline is destroyed.
  std::map<std::string, std::function<void(const VideoStreamEnd&)>> endStream;  // by URL: the stream's end
  std::int64_t msWithoutPicture = 0;  // what every pipeline answers

  bool Load() override {
    events.push_back("load");
    return loads;
  }

  std::unique_ptr<IVideoInstance> CreateInstance(const VideoTransport& transport, std::string* failedCall) override {
    // A failure here names the failed call and leaves no trace in events or instances.
    if (failCall == "instance") {
      *failedCall = "fake_instance_new";
      return nullptr;
    }
    instances.push_back(transport);
    events.push_back("instance");
    return std::make_unique<CInstance>(*this);
  }

  std::unique_ptr<IVideoWindow> CreateVideoWindow(int sourceClient, std::function<void()> closed) override {
    if (windowsFail) return nullptr;
    closeWindow[sourceClient] = std::move(closed);
    events.push_back("window " + std::to_string(sourceClient));
    return std::make_unique<CWindow>(*this, sourceClient);
  }

 private:
  class CWindow final : public IVideoWindow {
   public:
    CWindow(CFakeVideo& video, int source) : m_video(video), m_source(source) {}
    ~CWindow() override {
      m_video.events.push_back("window closed " + std::to_string(m_source));
      m_video.closeWindow.erase(m_source);
    }
    // The source number is built into the handle, so source 5 gets 0x400005 and different sources
    // have different handles.
    NativeWindowHandle NativeHandle() const override { return 0x400000u + static_cast<NativeWindowHandle>(m_source); }
    void ShowMessage(const std::string& text) override {
      m_video.events.push_back("message " + std::to_string(m_source) + ": " + text);
    }

   private:
    // Windows, pipelines and instances refer back to the fake and write to it when destroyed, so
    // it must outlive them.
    CFakeVideo& m_video;
    int m_source;
  };

  class CPipeline final : public IVideoPipeline {
   public:
    CPipeline(CFakeVideo& video, std::string url) : m_video(video), m_url(std::move(url)) {}
    ~CPipeline() override {
      m_video.events.push_back("release " + m_url);
      m_video.endStream.erase(m_url);
    }
    bool Play(std::string* failedCall) override {
      // Recorded before the failure is decided, so a failed play still shows in events, unlike a
      // failed instance or pipeline.
      m_video.events.push_back("play " + m_url);
      if (m_video.failCall != "play") return true;
      *failedCall = "fake_play";
      return false;
    }
    void Stop() override { m_video.events.push_back("stop " + m_url); }
    void SetEndHandler(std::function<void(const VideoStreamEnd&)> ended) override {
      m_video.endStream[m_url] = std::move(ended);
    }
    std::int64_t MsWithoutPicture() const override { return m_video.msWithoutPicture; }

   private:
    CFakeVideo& m_video;
    std::string m_url;
  };

  class CInstance final : public IVideoInstance {
   public:
    explicit CInstance(CFakeVideo& video) : m_video(video) {}
    ~CInstance() override { m_video.events.push_back("instance released"); }
    std::unique_ptr<IVideoPipeline> CreatePipeline(const std::string& url, NativeWindowHandle window,
                                                   std::string* failedCall) override {
      if (m_video.failCall == "pipeline") {
        *failedCall = "fake_pipeline_new";
        return nullptr;
      }
      // Takes the base off the handle again to name the source: 0x400005 is logged as "in 5". This
      // must match the base used in NativeHandle.
      m_video.events.push_back("pipeline " + url + " in " + std::to_string(window - 0x400000u));
      return std::make_unique<CPipeline>(m_video, url);
    }

   private:
    CFakeVideo& m_video;
  };
};

}  // namespace orun::test
