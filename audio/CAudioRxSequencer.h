#pragma once
// The receive filter's datagram walk: checks each datagram from Crossbar and
// hands its sub-packets to the decoder in packet-id order.
//
//   stop (2 bytes) -> the next packet starts a new stream at its own id
//   keep-alive, 3-7 bytes -> ignored;  CRC mismatch -> dropped
//   (a bad datagram's trace is written at most once per interval, with a count)
//   sub-packet in order -> decode;  ahead by <= depth -> out-of-sequence store
//   ahead by more -> one concealment, counted lost, restart;  behind -> dropped
//
// Threads: the receive thread only; the counters and statistics are atomics
// that other threads read.
#include <atomic>
#include <cstdint>

#include "common/log/CTraceThrottle.h"
#include "common/net/CJitterBufferAdaptation.h"
#include "common/net/CPacketResequencer.h"

namespace orun {

class IRxFrameDecoder;
struct AudioSubPacket;

struct RxSequencerSettings {
  int resequencerDepth = 6;  // clamped to the store's slots
  int framesPerPacket = 2;
  int frameMs = 20;
  bool adaptive = false;
  int jitterMs = 20;  // the configured target; adaptive: starts at one frame
};

enum class RxDatagramResult { Audio, AudioStop, Ignored, CrcMismatch, Malformed };

class CAudioRxSequencer {
 public:
  explicit CAudioRxSequencer(IRxFrameDecoder& decoder);

  // Sets up a new stream: the next packet is taken as the first.
  void Start(const RxSequencerSettings& settings);
  // One received datagram (its CRC field is zeroed and restored for the check).
  // dropOne: rate stabilisation; the first in-order sub-packet is concealed
  // in place of being decoded.
  RxDatagramResult Receive(std::uint8_t* datagram, std::uint32_t length, std::uint32_t arrivalMs, bool dropOne);

  int JitterMs() const { return m_jitterMs.load(std::memory_order_relaxed); }
  std::uint32_t PacketsReceived() const { return m_received.load(std::memory_order_relaxed); }
  std::uint32_t PacketsLost() const { return m_lost.load(std::memory_order_relaxed); }
  // The largest arrival deviation since the last call (ms).
  int TakePeakDeviationMs() { return m_peakDeviationMs.exchange(0, std::memory_order_relaxed); }

 private:
  void OnAudioStop();
  void OnSubPacket(const AudioSubPacket& packet, bool firstOfDatagram, std::uint32_t arrivalMs, bool& dropOne);
  void OnOutOfTurn(const AudioSubPacket& packet);
  void NoteArrival(std::uint32_t arrivalMs);
  void Decode(const std::uint8_t* subPacket);
  void DecodeStoredInTurn(bool takeOffLost);

  IRxFrameDecoder& m_decoder;
  RxSequencerSettings m_settings;
  CPacketResequencer m_store;
  CJitterBufferAdaptation m_adaptation{LatenessMemory::ClearEveryWindow};
  bool m_firstPacket = true;
  std::uint16_t m_expected = 1;
  std::uint32_t m_arrivalReferenceMs = 0;
  bool m_hasArrivalReference = false;
  int m_jitterTargetMs = 20;
  std::atomic<int> m_jitterMs{20};
  std::atomic<int> m_peakDeviationMs{0};
  std::atomic<std::uint32_t> m_received{0};
  std::atomic<std::uint32_t> m_lost{0};
  CTraceThrottle m_crcTrace;
  CTraceThrottle m_malformedTrace;
};

}  // namespace orun
