#pragma once
// One client's audio receive thread: takes the datagrams its receive-
// buffering thread queued, checks each CRC, restores the packet order,
// decodes into the client's receive ring and starts the ring's output once
// the jitter buffer holds its target. It also keeps the ring from growing
// without bound when the client's clock runs faster than ours: after five
// 100 ms checks in a row above target + 20 ms it drops 20 ms of frames.
//
// The thread sleeps until its queue's push wakes it: an idle client costs
// nothing, a talking one one wake per burst of datagrams. Its figures in the
// client's statistics record (ring fill and drops every 100 ms; underruns,
// largest arrival deviation and jitter buffer every second) are written as
// datagrams arrive, so they stand still while the client is silent.
//
// Threads: the object belongs to the client's session. The session's
// starter (a receive-buffering thread) calls Configure and Start while the
// thread is idle; the stopper (the logout) calls Stop. ProcessNext runs on
// the thread itself (tests call it directly on an idle object).
#include <cstdint>

#include "common/base/CThread.h"
#include "server/audio/CAudioPacketSequencer.h"
#include "server/audio/CAudioReceiveQueue.h"

namespace orun {

class CSessionAudio;
struct PoolBuffer;

struct AudioReceiveSettings {
  SequencerSettings sequencer;
  std::uint32_t systemRateHz = 48000;
};

class CAudioReceiveThread final : public CThread {
 public:
  static constexpr std::uint32_t kStabilisationPeriodMs = 100;
  static constexpr int kStabilisationMarginMs = 20;
  static constexpr int kChecksBeforeDropping = 5;
  static constexpr int kDropBudgetMs = 20;
  static constexpr std::uint32_t kStatisticsPeriodMs = 1000;

  CAudioReceiveThread(CSessionAudio& audio, int clientIndex);

  // Before Start: the client's settings and its label text (for the traces).
  void Configure(const AudioReceiveSettings& settings, const char* labelText);
  CAudioReceiveQueue& Queue() { return m_queue; }
  const CAudioPacketSequencer& Sequencer() const { return m_sequencer; }

  // One pass: the buffer at the read position is handled and released.
  // False when none was queued.
  bool ProcessNext(std::uint64_t nowMs);

 protected:
  void Thread() override;
  void OnStopRequested() override { m_queue.Wake(); }

 private:
  void StabiliseRate(std::uint64_t nowMs);
  void WriteStatistics(std::uint64_t nowMs);
  void Handle(PoolBuffer& buffer);
  void StartOutputWhenFilled();

  CSessionAudio& m_audio;
  const int m_client;
  char m_label[50] = {};
  AudioReceiveSettings m_settings;
  CAudioReceiveQueue m_queue;
  CAudioPacketSequencer m_sequencer;
  std::uint32_t m_bytesPerMs = 96;
  std::uint64_t m_nextCheckMs = 0;
  std::uint64_t m_nextFillReportMs = 0;
  std::uint64_t m_nextStatisticsMs = 0;
  int m_overChecks = 0;
};

}  // namespace orun
