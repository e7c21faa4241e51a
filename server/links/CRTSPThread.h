#pragma once
// The RTSP supervisor: starts the "Live Media" thread (the RTSP servers,
// the pulls of the RTSP video sources and their periodic check) and stops
// it when its own stop is asked. The stream pairs and their pools are made
// at the first start and kept for the run, so a source's codec names
// survive a restart.
//
// Threads: the owner configures and starts it; its body starts the media
// thread, waits for its stop (woken, not polling) and stops the media thread.
#include <memory>

#include "common/base/CThread.h"
#include "server/links/CLiveMediaThread.h"
#include "platform/CWakeSignal.h"

namespace orun {

class CRtspStreamPairs;

class CRTSPThread final : public CThread {
 public:
  CRTSPThread();
  ~CRTSPThread() override;

  // Before Start: the system options' ports, this server's address text
  // and what the source check reads.
  void Configure(LiveMediaSettings settings) { m_settings = std::move(settings); }

 protected:
  void Thread() override;
  void OnStopRequested() override { m_stop.Signal(); }

 private:
  std::unique_ptr<CRtspStreamPairs> m_pairs;
  std::unique_ptr<CLiveMediaThread> m_media;
  CWakeSignal m_stop;
  LiveMediaSettings m_settings;
};

}  // namespace orun
