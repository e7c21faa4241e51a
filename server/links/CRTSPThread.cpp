/*
 * Blocks its own thread between the media thread's Start and Stop, testing the stop flag again
 * after each wake.
 */
#include "server/links/CRTSPThread.h"

#include "common/log/Trace.h"
#include "server/links/CRtspStreamPairs.h"

namespace orun {

CRTSPThread::CRTSPThread() : CThread("RTSP Server") {}

CRTSPThread::~CRTSPThread() = default;

void CRTSPThread::Thread() {
  // Made on the first run only; m_media is built on *m_pairs, so the pairs must exist first.
  if (!m_pairs) {
    m_pairs = std::make_unique<CRtspStreamPairs>();
    m_media = std::make_unique<CLiveMediaThread>(*m_pairs);
  }
  m_media->Configure(m_settings);
  m_media->Start();
  while (!IsStopRequested()) m_stop.Wait();
  TracePrint("[-]: Live Midea thread stop initiated ...");
  m_media->Stop();
  TracePrint("[-]: Live Media Thread stop complete.");
}

}  // namespace orun
