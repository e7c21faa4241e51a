#pragma once
// The transmit filter's work on captured audio, without its thread, socket or
// device: takes whole frames from the capture ring, encodes them, packs
// frames-per-datagram of them into audio datagrams with consecutive packet
// ids (from 1), and keeps the talk-spurt state:
//
//   voice starts a spurt (and ends suppression); 200 ms of it (the voice
//   activity time) sets the voice-activity state; a silent frame ends the
//   spurt and clears the state; after the silence suppression time of
//   silence (at once when the encoder gave nothing) one 2-byte audio stop is
//   sent and frames are no longer sent until voice returns. While nothing is
//   sent, a 1-byte keep-alive goes out every second.
//
// Packet ids count sent frames only, so they continue after suppression.
//
// Threads: Start, Pump and SendStopOrKeepAlive on the transmit thread;
// RequestStop, SetStreaming and the getters from any thread (atomics).
#include <array>
#include <atomic>
#include <cstdint>

#include "common/net/AudioDatagram.h"

namespace orun {

class CPacketRingBuffer;
class IAudioDatagramSink;
class IAudioFrameEncoder;

struct TxPathSettings {
  std::uint16_t clientIndex = 0;
  int framesPerDatagram = 2;
  std::uint16_t silenceSuppressionMs = 0;  // 0: never suppress
  std::uint16_t voiceActivityMs = 200;
};

class CAudioTxPath {
 public:
  static constexpr std::uint32_t kKeepAliveMs = 1000;
  // The work buffer: one frame of 16-bit samples, 2,048 at most.
  static constexpr std::uint32_t kWorkBytes = 4096;
  // An encode this long or longer counts as a slow cycle.
  static constexpr std::uint64_t kSlowEncodeNs = 20'000'000;

  CAudioTxPath(CPacketRingBuffer& ring, IAudioDatagramSink& sink);

  // encoder: used until the next Start.
  void Start(IAudioFrameEncoder& encoder, const TxPathSettings& settings, std::uint64_t nowMs);
  // The bytes of one frame, and of the ring's minimum fill (one datagram).
  std::uint32_t FrameBytes() const { return m_frameBytes; }
  std::uint32_t MinimumFillBytes() const { return m_frameBytes * static_cast<std::uint32_t>(m_settings.framesPerDatagram); }

  // Encodes and sends every datagram's worth of frames the ring holds.
  void Pump(std::uint64_t nowMs);
  // A requested stop, else a due keep-alive.
  void SendStopOrKeepAlive(std::uint64_t nowMs);
  // The final stop of a stopping thread, whatever was sent before.
  void SendFinalStop();
  // When the next keep-alive is due.
  std::uint64_t KeepAliveDueMs() const { return m_keepAliveDueMs; }

  void RequestStop() { m_stopRequested.store(true, std::memory_order_release); }
  // Off: frames are taken and dropped; turning it off requests one stop.
  void SetStreaming(bool on);
  bool IsStreaming() const { return m_streaming.load(std::memory_order_acquire); }

  bool VoiceActive() const { return m_voiceActive.load(std::memory_order_relaxed); }
  std::uint32_t BytesTaken() const { return m_bytesTaken.load(std::memory_order_relaxed); }
  std::uint32_t BytesConverted() const { return m_bytesConverted.load(std::memory_order_relaxed); }
  std::uint32_t BytesEncoded() const { return m_bytesEncoded.load(std::memory_order_relaxed); }
  std::uint32_t SendErrors() const { return m_sendErrors.load(std::memory_order_relaxed); }
  std::uint64_t EncodeCycles() const { return m_encodeCycles; }
  std::uint64_t SlowCycles() const { return m_slowCycles; }
  std::uint64_t AverageEncodeMs() const { return m_encodeCycles ? m_encodeNs / m_encodeCycles / 1'000'000 : 0; }

 private:
  void EncodeFrame(std::uint64_t nowMs);
  void UpdateSpurt(bool voice, std::size_t encodedBytes, std::uint64_t nowMs);
  void Append(const std::uint8_t* frame, std::uint16_t bytes);
  void SendDatagram(std::uint64_t nowMs);
  void SendShort(const std::uint8_t* bytes, std::uint32_t length, const char* failure, std::uint64_t nowMs);

  CPacketRingBuffer& m_ring;
  IAudioDatagramSink& m_sink;
  IAudioFrameEncoder* m_encoder = nullptr;
  TxPathSettings m_settings;
  std::uint32_t m_frameBytes = 0;
  std::uint32_t m_frameSamples = 0;  // in m_frameBytes
  CAudioDatagramWriter m_writer{0};
  std::uint16_t m_packetId = 1;
  bool m_inSpurt = false;
  bool m_suppressed = false;
  std::uint64_t m_voiceDueMs = 0;
  std::uint64_t m_silenceDueMs = 0;
  std::uint64_t m_keepAliveDueMs = 0;
  std::uint64_t m_lastNowMs = 0;
  std::array<std::int16_t, kWorkBytes / 2> m_frame{};
  std::array<std::uint8_t, kMaxAudioDatagramBytes> m_encoded{};
  std::uint64_t m_encodeCycles = 0;
  std::uint64_t m_slowCycles = 0;
  std::uint64_t m_encodeNs = 0;
  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_streaming{true};
  std::atomic<bool> m_voiceActive{false};
  std::atomic<std::uint32_t> m_bytesTaken{0};
  std::atomic<std::uint32_t> m_bytesConverted{0};
  std::atomic<std::uint32_t> m_bytesEncoded{0};
  std::atomic<std::uint32_t> m_sendErrors{0};
};

}  // namespace orun
