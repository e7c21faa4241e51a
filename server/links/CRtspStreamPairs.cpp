/*
 * Builds both pools, then a video and an audio queue for each pair, all sharing one lock.
 */
#include "server/links/CRtspStreamPairs.h"

namespace orun {

CRtspStreamPairs::CRtspStreamPairs() {
  m_videoPool.Create(kVideoBuffers, kVideoBufferBytes);
  m_audioPool.Create(kAudioBuffers, kAudioBufferBytes);
  for (int i = 0; i < kPairs; ++i) {
    // Pair 3 has its video queue at 6 and its audio queue at 7; m_queues owns them, the pair only
    // points.
    m_queues[2 * i] = std::make_unique<CStreamQueue>(StreamKind::Video, m_videoPool, m_lock);
    m_queues[2 * i + 1] = std::make_unique<CStreamQueue>(StreamKind::Audio, m_audioPool, m_lock);
    m_pairs[i].videoQueue = m_queues[2 * i].get();
    m_pairs[i].audioQueue = m_queues[2 * i + 1].get();
  }
}

// Members go in reverse: the queues before the pools their buffers belong to.
CRtspStreamPairs::~CRtspStreamPairs() = default;

tagRtspStreamPair* CRtspStreamPairs::Pair(int clientIndex) {
  if (clientIndex < 0 || clientIndex >= kPairs) return nullptr;
  return &m_pairs[clientIndex];
}

}  // namespace orun
