#pragma once
// Four activity lines about the audio path per interval, while Crossbar runs: the
// datagrams in and out, what the UDP path dropped and why, the rings' drops
// and underruns, the packets lost, the mixer's cycles, late and skipped
// cycles and clipped samples, the send ticks and the frames dropped from a
// late send backlog. Lines are written only
// when something other than the cycle count changed, so an idle server
// stays quiet; the counters themselves are totals since the start.
//
// Threads: the application's thread set starts and stops it; the body
// sleeps on a wake descriptor between reports. Snapshot and FormatLines may
// be called from any thread.
#include <array>
#include <cstdint>
#include <string>

#include "common/base/CThread.h"
#include "platform/CWakeFd.h"

namespace orun {

class CAudioMixerThread;
class CClientSessionTable;

struct AudioActivitySnapshot {
  std::uint64_t datagramsIn = 0, datagramsOut = 0;
  std::uint64_t badLength = 0, unknownClient = 0, notConnected = 0, otherSender = 0, queueFull = 0, poolEmpty = 0;
  std::uint64_t crcErrors = 0, sendWouldBlock = 0, sendFailed = 0, sendBacklogFrames = 0;
  std::uint64_t encodedFrames = 0;
  std::uint64_t sharedFrames = 0;
  std::uint64_t receiveRingDrops = 0, sendRingDrops = 0, underruns = 0, packetsLost = 0, beforeFirstPacket = 0;
  std::uint64_t cycles = 0, lateCycles = 0, skippedCycles = 0, clippedSamples = 0;
  std::uint32_t largestLatenessMs = 0;
  std::uint64_t sendTicks = 0, skippedSendTicks = 0;

  // Equal in everything but the cycle count (which moves on while idle).
  bool SameActivityAs(const AudioActivitySnapshot& other) const;
};

class CAudioActivityReport final : public CThread {
 public:
  static constexpr int kIntervalMs = 10000;

  CAudioActivityReport();
  ~CAudioActivityReport() override;
  // Before Start; mixer may be null (no mixer figures).
  void Configure(const CAudioMixerThread* mixer, CClientSessionTable* sessions, int intervalMs = kIntervalMs);

  AudioActivitySnapshot Snapshot() const;
  // The three lines written for a snapshot: the UDP path, buffers and rings, the mixer.
  static std::array<std::string, 4> FormatLines(const AudioActivitySnapshot& s);

 protected:
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }

 private:
  const CAudioMixerThread* m_mixer = nullptr;
  CClientSessionTable* m_sessions = nullptr;
  int m_intervalMs = kIntervalMs;
  CWakeFd m_wake;
};

}  // namespace orun
