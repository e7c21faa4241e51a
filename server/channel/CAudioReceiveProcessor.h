#pragma once
// One client's receive processing: takes the datagrams its receive-
// buffering thread queued, checks each CRC, restores the packet order,
// decodes into the client's receive ring and starts the ring's output once
// the jitter buffer holds its target. It also keeps the ring from growing
// without bound when the client's clock runs faster than ours: after five
// 100 ms checks in a row above target + 20 ms it drops 20 ms of frames.
//
// It has no thread of its own: after each burst that brought it datagrams,
// the receive-buffering thread of the interface that learnt the client's
// path drains its queue, or (a full burst) a receive worker of that
// interface (CAudioReceiveWorkers) does, so an idle client costs nothing
// and a talking one shares the wake-ups with the other clients. Its
// figures in the client's statistics record (ring fill and drops every
// 100 ms; underruns, largest arrival deviation and jitter buffer every
// second) are written as datagrams arrive, so they stand still while the
// client is silent.
//
// Threads: the object belongs to the client's session. The session's
// control steps (CSessionAudio, under its control mutex) call Configure and
// Start while it is stopped, and Stop, which returns once no thread is
// inside Drain. Drain runs on one thread at a time (the gate keeps a second
// out); tests call ProcessNext directly on a stopped object. The Prefetch
// calls come from whoever drains without the gate: they only read atomics
// and change nothing.
#include <atomic>
#include <cstdint>

#include "server/channel/CAudioPacketSequencer.h"
#include "server/channel/CAudioReceiveQueue.h"
#include "server/channel/CWorkerGate.h"

namespace orun {

class CAudioCodec;
class CPacketRingBuffer;
class CSessionAudio;
struct PoolBuffer;

struct AudioReceiveSettings {
  SequencerSettings sequencer;
  std::uint32_t systemRateHz = 48000;
};

class CAudioReceiveProcessor {
 public:
  static constexpr std::uint32_t kStabilisationPeriodMs = 100;
  static constexpr int kStabilisationMarginMs = 20;
  static constexpr int kChecksBeforeDropping = 5;
  static constexpr int kDropBudgetMs = 20;
  static constexpr std::uint32_t kStatisticsPeriodMs = 1000;

  CAudioReceiveProcessor(CSessionAudio& audio, int clientIndex);
  ~CAudioReceiveProcessor();
  CAudioReceiveProcessor(const CAudioReceiveProcessor&) = delete;
  CAudioReceiveProcessor& operator=(const CAudioReceiveProcessor&) = delete;

  // While stopped: the client's settings and its label text (for the
  // traces); the queue takes datagrams again.
  void Configure(const AudioReceiveSettings& settings, const char* labelText);
  // Workers may drain the queue from now on.
  void Start();
  // Waits until no worker drains the queue, then releases what it holds.
  void Stop();
  bool IsRunning() const { return m_gate.IsOpen(); }
  CAudioReceiveQueue& Queue() { return m_queue; }
  const CAudioPacketSequencer& Sequencer() const { return m_sequencer; }

  // One pass: the buffer at the read position is handled and released.
  // False when none was queued.
  bool ProcessNext(std::uint64_t nowMs);
  // A receive worker (or the receive-buffering thread): every queued
  // datagram; false, with nothing handled, when stopped or drained by
  // another thread right now. nowMs: the drainer's clock for its pass;
  // handled: the datagrams handled.
  [[nodiscard]] bool Drain(std::uint64_t nowMs, int& handled);

  // Hints for a thread that drains many clients in turn, issued a few
  // clients ahead so that their misses overlap: PrefetchState fetches this
  // object's own lines a drain reads first, then (once those are in)
  // PrefetchTargets what the decode of a datagram touches (the codec, the
  // receive ring's state), then (once the ring's state is in) PrefetchBlock
  // the ring's bytes the next frame is decoded into.
  void PrefetchState() const;
  void PrefetchTargets() const;
  void PrefetchBlock() const;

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
  CWorkerGate m_gate;
  // Copied by Configure (the audio stopped, the codec in place) for
  // PrefetchTargets alone, which reads them without the gate: relaxed, and
  // a prefetch of an object gone meanwhile is harmless.
  std::atomic<const CAudioCodec*> m_codec{nullptr};
  std::atomic<const void*> m_codecState{nullptr};
  std::atomic<const CPacketRingBuffer*> m_ring{nullptr};
  std::atomic<std::uint32_t> m_frameBytes{0};
};

}  // namespace orun
