#pragma once
// The 200 stream pairs (one per client index 0-199), their queues and the
// two buffer pools they share: video 100 x 100,000 bytes, audio 100 x 5,000.
// One lock guards every queue and both pools' takes.
#include <memory>
#include <mutex>

#include "server/channel/CBufferPool.h"
#include "server/links/CStreamQueue.h"
#include "server/links/RtspStreamPair.h"

namespace orun {

class CRtspStreamPairs {
 public:
  static constexpr int kPairs = 200;
  static constexpr std::uint32_t kVideoBuffers = 100;
  static constexpr std::uint32_t kVideoBufferBytes = 100000;
  static constexpr std::uint32_t kAudioBuffers = 100;
  static constexpr std::uint32_t kAudioBufferBytes = 5000;

  CRtspStreamPairs();
  ~CRtspStreamPairs();
  CRtspStreamPairs(const CRtspStreamPairs&) = delete;
  CRtspStreamPairs& operator=(const CRtspStreamPairs&) = delete;

  // nullptr outside 0-199.
  tagRtspStreamPair* Pair(int clientIndex);
  CBufferPool& VideoPool() { return m_videoPool; }
  CBufferPool& AudioPool() { return m_audioPool; }

 private:
  std::mutex m_lock;
  CBufferPool m_videoPool;
  CBufferPool m_audioPool;
  std::unique_ptr<CStreamQueue> m_queues[2 * kPairs];
  tagRtspStreamPair m_pairs[kPairs];
};

}  // namespace orun
