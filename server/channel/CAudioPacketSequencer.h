#pragma once
// Puts one client's audio sub-packets back in packet-id order and decodes
// them into the client's receive ring:
//
//   datagram -> sub-packets -> in order?  yes -> decode
//                                         ahead by <= depth -> resequencer
//                                         ahead by more -> count lost, restart
//                                         behind -> drop
//
// After login (and after every audio stop) it waits for a first packet; the
// very first one after login must have an id of 4 or less, so a stream left
// over from before the login is not taken up in its middle.
//
// What can repeat with every datagram (a stream waiting for its first
// packet, losses, packets out of order or repeated) is counted with every
// datagram and traced at most once per interval, with the count since the
// previous line (CTraceThrottle).
//
// Threads: the client's receive processor only (one receive worker at a
// time). It writes the session's packet counters (atomics) and decodes
// through CSessionAudio.
#include <atomic>
#include <cstdint>

#include "common/log/CTraceThrottle.h"
#include "common/net/CPacketResequencer.h"
#include "common/net/CJitterBufferAdaptation.h"

namespace orun {

class CSessionAudio;
struct AudioSubPacket;

struct SequencerSettings {
  int resequencerDepth = 4;   // AUDIO_PACKET_RESEQUENCER_DEPTH
  int framesPerPacket = 2;    // AUDIO_FRAMES_PER_PACKET
  int frameMs = 20;           // the codec's frame duration
  bool automaticJitter = false;
  int jitterMs = 40;          // the target; automatic: starts at one frame
};

class CAudioPacketSequencer {
 public:
  static constexpr std::uint16_t kHighestFirstPacketId = 4;

  CAudioPacketSequencer(CSessionAudio& audio, const char* label);

  void Configure(const SequencerSettings& settings);
  // One checked audio datagram (CRC already verified), arrived at arrivalMs.
  void ProcessDatagram(const std::uint8_t* datagram, std::uint32_t length, std::uint32_t arrivalMs);
  // An audio stop: wait for a new first packet. False when nothing was
  // streaming yet (a stop before the first packet changes nothing).
  bool OnAudioStop();
  // Frames to drop (in ms of audio) for rate stabilisation.
  void SetDropBudgetMs(int ms) { m_dropBudgetMs = ms; }
  int DropBudgetMs() const { return m_dropBudgetMs; }

  int JitterMs() const { return m_settings.jitterMs; }
  bool IsWaitingForFirstPacket() const { return m_waiting; }
  // Largest |deviation| since the last call.
  int TakeLargestDeviationMs();
  std::uint32_t DroppedFrames() const { return m_droppedFrames.load(std::memory_order_relaxed); }
  // The lines every in-order datagram reads (settings and stream state;
  // the resequencer's store is touched only out of order).
  void Prefetch() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&m_waiting);
  }

 private:
  void Decode(const std::uint8_t* frame, std::uint16_t bytes);
  void DecodeStored(const std::uint8_t* stored);
  void DecodeHeldInOrder(bool takeOffLost);
  void NoteArrival(std::uint32_t arrivalMs);
  void HandleOutOfOrder(const AudioSubPacket& packet, std::uint32_t arrivalMs);
  // The lines of one loss: where it was found, where the order restarted
  // (restarted false: it did not), the totals; at most once per interval.
  void TraceLoss(std::uint32_t arrivalMs, std::uint16_t lostAt, bool restarted, std::uint16_t restartId);

  CSessionAudio& m_audio;
  const char* m_label;
  SequencerSettings m_settings;
  CPacketResequencer m_resequencer;
  CJitterBufferAdaptation m_adaptation;
  bool m_waiting = true;
  bool m_firstEver = true;
  std::uint16_t m_expected = 0;
  std::uint32_t m_lastArrivalMs = 0;
  int m_dropBudgetMs = 0;
  int m_largestDeviationMs = 0;
  std::atomic<std::uint32_t> m_droppedFrames{0};
  CTraceThrottle m_firstPacketTrace;
  CTraceThrottle m_lossTrace;
  CTraceThrottle m_outOfOrderTrace;
  CTraceThrottle m_repeatTrace;
  CTraceThrottle m_malformedTrace;  // a walk ended early: zero or bad sub-packet length
};

}  // namespace orun
