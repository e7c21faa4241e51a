#pragma once
// The receive filter's work on each datagram, without its thread, socket or
// devices: rate stabilisation, the datagram walk and sequencing
// (CAudioRxSequencer), decoding into the play ring, and the start of the
// ring's output once it holds the jitter target.
//
//   datagram -> rate check -> sequencer -> decode -> play ring -> (CRxPlayback)
//
// The ring holds mono 16-bit samples at the network rate, so its fill in
// milliseconds is fill / (rate x 2 / 1000).
//
// Threads: Start and Receive on the receive thread; the counters are atomics
// that any thread may read.
#include <array>
#include <atomic>
#include <cstdint>

#include "audio/CAudioRxSequencer.h"
#include "audio/CRxRateStabiliser.h"
#include "audio/IRxFrameDecoder.h"

namespace orun {

class CAudioCodec;
class CPacketRingBuffer;

class CAudioRxPath final : private IRxFrameDecoder {
 public:
  // The decode buffer: one frame of 16-bit samples, 2,048 at most.
  static constexpr std::size_t kDecodeBufferBytes = 4096;

  explicit CAudioRxPath(CPacketRingBuffer& ring);

  // A new stream through codec (configured for decoding; it outlives every
  // Receive until the next Start). ringBytesPerSecond: what the ring's
  // reader takes a second (16-bit samples at the network rate, or a
  // telephone line's 8-bit ones).
  void Start(CAudioCodec& codec, const RxSequencerSettings& settings, std::uint32_t ringBytesPerSecond,
             std::uint64_t nowMs);
  // One received datagram; its bytes may be changed and restored.
  RxDatagramResult Receive(std::uint8_t* datagram, std::uint32_t length, std::uint64_t nowMs);

  std::uint32_t BytesReceived() const { return m_bytesReceived.load(std::memory_order_relaxed); }
  std::uint32_t BytesDecoded() const { return m_bytesDecoded.load(std::memory_order_relaxed); }
  std::uint32_t BytesWritten() const { return m_bytesWritten.load(std::memory_order_relaxed); }
  std::uint32_t PacketsReceived() const { return m_sequencer.PacketsReceived(); }
  std::uint32_t PacketsLost() const { return m_sequencer.PacketsLost(); }
  std::uint32_t CrcErrors() const { return m_crcErrors.load(std::memory_order_relaxed); }
  int JitterMs() const { return m_sequencer.JitterMs(); }
  int TakePeakDeviationMs() { return m_sequencer.TakePeakDeviationMs(); }
  std::uint32_t RateDrops() const { return m_rateDrops.load(std::memory_order_relaxed); }
  std::uint32_t FillMs() const;

 private:
  void DecodeAudioReceivePacket(const std::uint8_t* subPacket) override;

  CPacketRingBuffer& m_ring;
  CAudioCodec* m_codec = nullptr;
  CAudioRxSequencer m_sequencer{*this};
  CRxRateStabiliser m_rate;
  std::uint32_t m_bytesPerMs = 32;
  int m_frameMs = 20;
  std::size_t m_frameBytes = kDecodeBufferBytes;
  std::array<std::uint8_t, kDecodeBufferBytes> m_decoded{};
  std::atomic<std::uint32_t> m_bytesReceived{0};
  std::atomic<std::uint32_t> m_bytesDecoded{0};
  std::atomic<std::uint32_t> m_bytesWritten{0};
  std::atomic<std::uint32_t> m_crcErrors{0};
  std::atomic<std::uint32_t> m_rateDrops{0};
};

}  // namespace orun
