/*
 * Feeds a client's queued datagrams through the packet sequencer into its receive ring, one buffer
 * per ProcessNext. Each pass first judges the ring's fill and sets the sequencer's drop budget,
 * then refreshes the statistics, handles the datagram, and finally checks whether the ring holds
 * enough to start its output. Configure has to come before Start, because it sets the byte rate
 * that all the fill sums divide by and enables the queue. The deadlines and the over-threshold
 * count are plain members, guarded only by the gate that Drain holds.
 */
#include "server/channel/CAudioReceiveProcessor.h"

#include <cstdio>

#include "common/base/PrefetchForWriting.h"
#include "common/net/AudioDatagram.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "server/channel/AudioPathCounters.h"
#include "server/channel/CBufferPool.h"
#include "server/channel/CClientStatistics.h"
#include "server/channel/CSessionAudio.h"

namespace orun {

CAudioReceiveProcessor::CAudioReceiveProcessor(CSessionAudio& audio, int clientIndex)
    : m_audio(audio), m_client(clientIndex), m_sequencer(audio, m_label) {}

CAudioReceiveProcessor::~CAudioReceiveProcessor() { Stop(); }

void CAudioReceiveProcessor::Configure(const AudioReceiveSettings& settings, const char* labelText) {
  std::snprintf(m_label, sizeof m_label, "%s", labelText ? labelText : "");
  m_settings = settings;
  m_sequencer.Configure(settings.sequencer);
  // 16-bit samples: rate / 500 bytes per millisecond.
  m_bytesPerMs = settings.systemRateHz / 500 ? settings.systemRateHz / 500 : 1;
  // Zero deadlines make the first datagram after Configure run the fill check and both reports at
  // once.
  m_nextCheckMs = 0;
  m_nextFillReportMs = 0;
  m_nextStatisticsMs = 0;
  m_overChecks = 0;
  // Without a codec the two pointers stay null and the frame size 0, and PrefetchTargets returns
  // early.
  CAudioCodec* codec = m_audio.Codec();
  m_codec.store(codec, std::memory_order_relaxed);
  m_codecState.store(codec ? codec->Codec() : nullptr, std::memory_order_relaxed);
  m_ring.store(m_audio.ReceiveRing(), std::memory_order_relaxed);
  m_frameBytes.store(codec ? codec->GetNativeFrameBytes() : 0, std::memory_order_relaxed);
  m_queue.Enable();
}

void CAudioReceiveProcessor::Start() {
  TraceInfo(TraceCode(kTraceAudioReceiveProcessing, static_cast<std::uint32_t>(m_client)),
            "[%s]: Audio Receive thread started ... Jitter Buffer Size: %dms", m_label, m_sequencer.JitterMs());
  m_gate.Open();
}

void CAudioReceiveProcessor::Stop() {
  if (!m_gate.Close()) return;
  // Flush moves the consumer's plain read index, so it has to wait until the gate has shut every
  // drainer out.
  m_queue.Flush();
  TraceInfo(TraceCode(kTraceAudioReceiveProcessing, static_cast<std::uint32_t>(m_client)),
            "[%s]: Audio Receive thread terminated", m_label);
}

// Loops until the read slot is empty, so datagrams pushed meanwhile are handled too. As nowMs
// stays the same for the whole pass, each periodic check runs at most once per drain.
bool CAudioReceiveProcessor::Drain(std::uint64_t nowMs, int& handled) {
  handled = 0;
  if (!m_gate.TryHold()) return false;
  while (ProcessNext(nowMs)) ++handled;
  m_gate.Release();
  return true;
}

void CAudioReceiveProcessor::PrefetchState() const {
  __builtin_prefetch(this);
  PrefetchForWriting(&m_gate);  // the hold is taken first
  m_queue.PrefetchRead();
  m_sequencer.Prefetch();
  __builtin_prefetch(&m_nextCheckMs);
  __builtin_prefetch(&m_codec);
}

void CAudioReceiveProcessor::PrefetchTargets() const {
  constexpr int kLineBytes = 64;
  const auto* codec = reinterpret_cast<const char*>(m_codec.load(std::memory_order_relaxed));
  const auto* state = static_cast<const char*>(m_codecState.load(std::memory_order_relaxed));
  const CPacketRingBuffer* ring = m_ring.load(std::memory_order_relaxed);
  if (!codec || !state || !ring) return;
  // The codec's decoding state (without a rate conversion) spans about
  // four lines.
  __builtin_prefetch(codec);
  for (int line = 0; line < 4; ++line) __builtin_prefetch(state + line * kLineBytes);
  ring->Prefetch();
}

void CAudioReceiveProcessor::PrefetchBlock() const {
  // A frame is decoded into the ring where it fits in one piece (a 5 ms
  // block at 32 kHz is five lines).
  if (const CPacketRingBuffer* ring = m_ring.load(std::memory_order_relaxed))
    ring->PrefetchWrite(m_frameBytes.load(std::memory_order_relaxed));
}

bool CAudioReceiveProcessor::ProcessNext(std::uint64_t nowMs) {
  PoolBuffer* buffer = m_queue.Front();
  if (!buffer) return false;
  // Runs before Handle so that the sequencer has the current drop budget when it gets this
  // datagram.
  StabiliseRate(nowMs);
  WriteStatistics(nowMs);
  Handle(*buffer);
  StartOutputWhenFilled();
  // The slot is cleared before the reference is given back, so the queue never points at a buffer
  // already returned.
  m_queue.PopFront();
  buffer->Release();
  return true;
}

// With a 60 ms jitter buffer the threshold is 80 ms: fills of 85 ms at 0, 100, 200, 300 and 400 ms
// grant the budget at the fifth check, while a single reading of 80 ms or less starts the count
// again.
void CAudioReceiveProcessor::StabiliseRate(std::uint64_t nowMs) {
  if (nowMs < m_nextCheckMs) return;
  m_nextCheckMs = nowMs + kStabilisationPeriodMs;
  CPacketRingBuffer* ring = m_audio.ReceiveRing();
  if (!ring) return;
  // At 48 kHz a millisecond is 96 bytes, so 9,600 bytes are 100 ms. Configure keeps the divisor at
  // 1 or more.
  const int fillMs = static_cast<int>(ring->GetFillLevel() / m_bytesPerMs);
  const int thresholdMs = m_sequencer.JitterMs() + kStabilisationMarginMs;
  if (fillMs > thresholdMs) {
    if (++m_overChecks >= kChecksBeforeDropping) {
      // Held at five, so each further check above the threshold renews the budget and the count
      // cannot overflow.
      m_overChecks = kChecksBeforeDropping;
      m_sequencer.SetDropBudgetMs(kDropBudgetMs);
      TraceInfo(TraceCode(kTraceAudioReceiveProcessing, static_cast<std::uint32_t>(m_client)),
                "[%s]: Dropping frame for rate stabilization ... Cumulation: %d ms, Threshold: %d ms", m_label, fillMs,
                thresholdMs);
    }
  } else {
    m_overChecks = 0;
    m_sequencer.SetDropBudgetMs(0);
  }
}

void CAudioReceiveProcessor::WriteStatistics(std::uint64_t nowMs) {
  CClientStatistics& statistics = ProcessClientStatistics();
  CPacketRingBuffer* ring = m_audio.ReceiveRing();
  if (nowMs >= m_nextFillReportMs) {
    m_nextFillReportMs = nowMs + kStabilisationPeriodMs;
    if (ring) statistics.SetReceiveFill(m_client, static_cast<int>(ring->GetFillLevel() / m_bytesPerMs));
    // The cast keeps the low 16 bits, so a count of 65,537 is reported as 1.
    statistics.SetDroppedFrames(m_client, static_cast<std::uint16_t>(m_sequencer.DroppedFrames()));
  }
  if (nowMs < m_nextStatisticsMs) return;
  m_nextStatisticsMs = nowMs + kStatisticsPeriodMs;
  const std::uint32_t underruns = ring ? ring->GetUnderrunCount() : 0;
  statistics.SetReceiveFigures(m_client, static_cast<std::uint16_t>(underruns),
                               static_cast<std::uint16_t>(m_sequencer.TakeLargestDeviationMs()),
                               static_cast<std::uint16_t>(m_sequencer.JitterMs()));
}

void CAudioReceiveProcessor::Handle(PoolBuffer& buffer) {
  const std::uint32_t code = TraceCode(kTraceAudioReceiveProcessing, static_cast<std::uint32_t>(m_client));
  // Limits the length to the buffer's capacity, so the CRC check and the sequencer cannot read
  // past its end.
  const std::uint32_t length = buffer.length <= buffer.capacity ? buffer.length : buffer.capacity;
  if (ClassifyAudioDatagram(length) == AudioDatagramKind::StopOrPathTest) {
    if (!m_sequencer.OnAudioStop()) return;
    CPacketRingBuffer* ring = m_audio.ReceiveRing();
    if (ring && !ring->IsOutputStopped()) {
      TraceInfo(code, "[%s]: Received Audio Stop message.", m_label);
      ring->StopOutput();  // it plays out what it holds
    }
    // Done even when the ring is missing or already stopped, so the next stream does not decode
    // with the state of the last one.
    if (CAudioCodec* codec = m_audio.Codec()) (void)codec->InitializeDecoder();
    return;
  }
  if (ClassifyAudioDatagram(length) != AudioDatagramKind::Audio) return;
  const AudioCrcCheck crc = CheckAudioDatagramCrc(buffer.data, length);
  if (!crc.ok) {
    AudioPathCounters::Add(AudioPathStatistics().crcErrors);  // reported per interval, not per datagram
    return;
  }
  // Passes the datagram's own arrival time, not the drain's clock, so time spent waiting in the
  // queue is not mistaken for network delay.
  m_sequencer.ProcessDatagram(buffer.data, length, buffer.arrivalMs);
}

void CAudioReceiveProcessor::StartOutputWhenFilled() {
  CPacketRingBuffer* ring = m_audio.ReceiveRing();
  if (!ring || !ring->IsOutputStopped()) return;
  const std::uint32_t fillMs = ring->GetFillLevel() / m_bytesPerMs;
  // The fill is rounded down and must exceed the target: with 60 ms at 48 kHz, 5,760 bytes still
  // wait and 5,856 start the output.
  if (fillMs <= static_cast<std::uint32_t>(m_sequencer.JitterMs())) return;
  m_audio.SetStateWord(0);
  ring->StartOutput();
  TraceInfo(TraceCode(kTraceAudioReceiveProcessing, static_cast<std::uint32_t>(m_client)),
            "[%s]: Rx Audio buffer at %u ms capacity ... enabling for output", m_label, fillMs);
}

}  // namespace orun
