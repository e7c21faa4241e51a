#pragma once
// The RTSP supervisor: starts the "Live Media" thread (the RTSP servers,
// the pulls of the RTSP video sources and their periodic check) and stops
// it when its own stop is asked. The stream pairs and their pools are made
// at the first start and kept for the run, so a source's codec names
// survive a restart.
//
// Threads: the owner configures and starts it; its body starts the media
// thread, waits for its stop (woken, not polling) and stops the media thread.
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/CThread.h"
#include "platform/CWakeSignal.h"

namespace orun {

class CConfigurationData;
class CLiveMediaThread;
class CRtspStreamPairs;
class CSessionTables;

class CRTSPThread final : public CThread {
 public:
  CRTSPThread();
  ~CRTSPThread() override;

  // Before Start: the system options' ports (0: 8554 and 8080), this
  // server's address text and what the source check reads (null: no check).
  void Configure(std::uint16_t rtspPort, std::uint16_t httpPort, std::string address,
                 const CConfigurationData* configuration, CSessionTables* tables);

 protected:
  void Thread() override;
  void OnStopRequested() override { m_stop.Signal(); }

 private:
  std::unique_ptr<CRtspStreamPairs> m_pairs;
  std::unique_ptr<CLiveMediaThread> m_media;
  CWakeSignal m_stop;
  std::uint16_t m_rtspPort = 0;
  std::uint16_t m_httpPort = 0;
  std::string m_address;
  const CConfigurationData* m_configuration = nullptr;
  CSessionTables* m_tables = nullptr;
};

}  // namespace orun
