#include "server/links/CRTSPThread.h"

#include "common/log/Trace.h"
#include "server/links/CLiveMediaThread.h"
#include "server/links/CRtspStreamPairs.h"

namespace orun {

CRTSPThread::CRTSPThread() : CThread("RTSP Server") {}

CRTSPThread::~CRTSPThread() = default;

void CRTSPThread::Configure(std::uint16_t rtspPort, std::uint16_t httpPort, std::string address,
                            const CConfigurationData* configuration, CSessionTables* tables) {
  m_rtspPort = rtspPort;
  m_httpPort = httpPort;
  m_address = std::move(address);
  m_configuration = configuration;
  m_tables = tables;
}

void CRTSPThread::Thread() {
  if (!m_pairs) {
    m_pairs = std::make_unique<CRtspStreamPairs>();
    m_media = std::make_unique<CLiveMediaThread>(*m_pairs);
  }
  m_media->SetPorts(m_rtspPort, m_httpPort, m_address);
  m_media->SetSources(m_configuration, m_tables);
  m_media->Start();
  while (!IsStopRequested()) m_stop.Wait();
  TracePrint("[-]: Live Midea thread stop initiated ...");
  m_media->Stop();
  TracePrint("[-]: Live Media Thread stop complete.");
}

}  // namespace orun
