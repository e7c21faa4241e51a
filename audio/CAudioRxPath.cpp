/*
 * Turns datagrams into samples in the play ring and decides when the ring's reader may take them.
 * Receive passes each datagram to the sequencer, which calls back into DecodeAudioReceivePacket
 * with the frames to decode. Start must come before the first Receive, because it supplies the
 * codec and the byte rate used to measure the ring's fill.
 */
#include "audio/CAudioRxPath.h"

#include <algorithm>

#include "common/codec/CAudioCodec.h"
#include "common/log/Trace.h"
#include "common/net/CPacketRingBuffer.h"

namespace orun {
namespace {
constexpr std::uint32_t kCode = TraceCode(kTraceAudioReceiveProcessing);
}  // namespace

CAudioRxPath::CAudioRxPath(CPacketRingBuffer& ring) : m_ring(ring) {}

void CAudioRxPath::Start(CAudioCodec& codec, const RxSequencerSettings& settings, std::uint32_t ringBytesPerSecond,
                         std::uint64_t nowMs) {
  m_codec = &codec;
  m_sequencer.Start(settings);
  m_rate.Start(nowMs);
  // 8000 Hz at 2 bytes gives 16 bytes per ms. The minimum of 1 keeps FillMs from dividing by zero
  // at rates below 1000 bytes a second.
  m_bytesPerMs = std::max<std::uint32_t>(1, ringBytesPerSecond / 1000);
  m_frameMs = settings.frameMs;
  // This size is the output limit given to the decoder, so it must not exceed m_decoded.
  m_frameBytes = std::clamp<std::size_t>(codec.GetNativeFrameBytes(), 2, kDecodeBufferBytes);
}

std::uint32_t CAudioRxPath::FillMs() const { return m_ring.GetFillLevel() / m_bytesPerMs; }

RxDatagramResult CAudioRxPath::Receive(std::uint8_t* datagram, std::uint32_t length, std::uint64_t nowMs) {
  // Target plus one frame, for example 20 + 20 = 40 ms. A negative sum is raised to 0 first, as
  // the cast would make it huge.
  const auto limitMs = static_cast<std::uint32_t>(std::max(0, m_sequencer.JitterMs() + m_frameMs));
  const bool drop = m_rate.Check(nowMs, FillMs(), limitMs);
  if (drop) {
    m_rateDrops.fetch_add(1, std::memory_order_relaxed);
    TraceInfo(kCode, "Dropping packet for rate stabilization!");
  }
  const bool wasPlaying = !m_ring.IsOutputStopped();
  // A datagram marked for dropping still goes to the sequencer, which gets the flag instead of
  // losing sight of it.
  const RxDatagramResult result = m_sequencer.Receive(datagram, length, static_cast<std::uint32_t>(nowMs), drop);
  if (result == RxDatagramResult::CrcMismatch) m_crcErrors.fetch_add(1, std::memory_order_relaxed);
  if (result == RxDatagramResult::AudioStop && wasPlaying) {
    // Play out what is held, then wait for the next stream to fill the buffer again.
    m_ring.StopOutput();
    if (!m_codec->InitializeDecoder()) TraceError(kCode, "CAudioRxFilter: the decoder could not be set up again");
    DecodeAudioReceivePacket(nullptr);
  }
  // Checked after sequencing, so frames from this datagram count: at 16 bytes per ms, a 20 ms
  // target is met by 320 bytes.
  if (m_ring.IsOutputStopped() && FillMs() >= static_cast<std::uint32_t>(std::max(0, m_sequencer.JitterMs()))) {
    m_ring.StartOutput();
  }
  return result;
}

void CAudioRxPath::DecodeAudioReceivePacket(const std::uint8_t* subPacket) {
  // A null packet stands for a lost frame. The codec is told, but nothing is written to the ring.
  if (!subPacket) {
    TraceDetail(kCode, "CAudioRxFilter::DecodeAudioReceivePacket: Packet lost, max: %d", static_cast<int>(m_frameBytes));
    std::size_t ignored = 0;
    (void)m_codec->DecodeToBytes(nullptr, 0, m_decoded.data(), m_frameBytes, ignored);
    return;
  }
  // The low byte comes first and the length includes 4 header bytes: 164 means 160 of payload.
  // Lengths up to 4 give 0 instead of wrapping round.
  const std::uint32_t rawBytes = static_cast<std::uint32_t>(subPacket[0] | subPacket[1] << 8);
  const std::uint32_t payloadBytes = rawBytes > 4 ? rawBytes - 4 : 0;
  m_bytesReceived.fetch_add(payloadBytes, std::memory_order_relaxed);
  std::size_t outBytes = 0;
  (void)m_codec->DecodeToBytes(subPacket + 4, payloadBytes, m_decoded.data(), m_frameBytes, outBytes);
  m_bytesDecoded.store(m_codec->BytesDecoded(), std::memory_order_relaxed);
  outBytes = std::min(outBytes, m_frameBytes);
  // Counted before the ring's input is checked, so this total also grows while the ring is
  // disabled.
  m_bytesWritten.fetch_add(static_cast<std::uint32_t>(outBytes), std::memory_order_relaxed);
  // A disabled ring would trace every frame it discards.
  if (outBytes > 0 && !m_ring.IsInputDisabled()) m_ring.Write(m_decoded.data(), static_cast<std::uint32_t>(outBytes));
}

}  // namespace orun
