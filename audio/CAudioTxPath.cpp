/*
 * Takes frames from the ring, encodes them and packs them into datagrams, and decides when silence
 * ends the sending. Start must come first, as Pump does nothing without an encoder. Pump runs
 * EncodeFrame for each frame, where UpdateSpurt decides whether Append may add the result, and
 * SendDatagram sends what has gathered. Stops are only requested along the way;
 * SendStopOrKeepAlive sends them, so when called after Pump it puts the stop behind the last
 * audio. Whatever is sent postpones the next keep-alive.
 */
#include "audio/CAudioTxPath.h"

#include <algorithm>

#include "audio/IAudioDatagramSink.h"
#include "audio/IAudioFrameEncoder.h"
#include "common/log/Trace.h"
#include "common/net/CPacketRingBuffer.h"
#include "platform/Clock.h"

namespace orun {
namespace {
constexpr std::uint32_t kCode = TraceCode(kTraceAudioTransmitProcessing);
}  // namespace

CAudioTxPath::CAudioTxPath(CPacketRingBuffer& ring, IAudioDatagramSink& sink) : m_ring(ring), m_sink(sink) {}

void CAudioTxPath::Start(IAudioFrameEncoder& encoder, const TxPathSettings& settings, std::uint64_t nowMs) {
  m_encoder = &encoder;
  m_settings = settings;
  m_settings.framesPerDatagram = std::max(1, m_settings.framesPerDatagram);
  // Limited to the work size so that a larger encoder frame cannot make Pump ask for more.
  m_frameBytes = std::min(encoder.FrameBytes(), kWorkBytes);
  m_frameSamples = encoder.FrameSamples();
  m_writer.Begin(m_settings.clientIndex);
  m_packetId = 1;
  m_inSpurt = false;
  // With a suppression time set the stream starts silent: nothing is sent until the first voiced
  // frame.
  m_suppressed = m_settings.silenceSuppressionMs != 0;
  m_voiceDueMs = m_silenceDueMs = 0;
  m_keepAliveDueMs = nowMs + kKeepAliveMs;
  m_voiceActive.store(false, std::memory_order_relaxed);
}

void CAudioTxPath::SetStreaming(bool on) {
  if (on) {
    // The exchange makes only the change from on to off ask for a stop; switching off twice asks
    // once.
    m_streaming.store(true, std::memory_order_release);
  } else if (m_streaming.exchange(false, std::memory_order_acq_rel)) {
    RequestStop();
  }
}

void CAudioTxPath::Pump(std::uint64_t nowMs) {
  // A frame size of 0 would take nothing from the ring, and the loop below might never end.
  if (!m_encoder || m_frameBytes == 0) return;
  while (!m_ring.IsOutputStopped() && m_ring.HasMinimumFill()) {
    m_writer.Begin(m_settings.clientIndex);
    for (int i = 0; i < m_settings.framesPerDatagram && m_ring.GetFillLevel() >= m_frameBytes; ++i) {
      std::uint32_t got = m_frameBytes;
      m_ring.Read(m_frame.data(), got);
      if (got < m_frameBytes) {
        TraceError(kCode, "ERROR: Attempt to copy data from ring buffer whose output is disabled ... this should never have happened!!!");
        SendDatagram(nowMs);
        return;
      }
      EncodeFrame(nowMs);
    }
    SendDatagram(nowMs);
  }
}

// Frames are taken and counted even when not streaming, so old audio does not pile up in the ring.
void CAudioTxPath::EncodeFrame(std::uint64_t nowMs) {
  m_bytesTaken.fetch_add(m_frameBytes, std::memory_order_relaxed);
  if (!m_streaming.load(std::memory_order_acquire)) return;  // dropped
  const std::uint64_t startNs = MonotonicNs();
  std::size_t encoded = m_encoded.size();
  const int voice = m_encoder->Encode(m_frame.data(), m_frameSamples, m_encoded.data(), encoded);
  // Comes before Append because it decides about this very frame: the one that opens a spurt is
  // already sent. Suppressed frames are still encoded, as only the encoder tells when voice
  // returns.
  UpdateSpurt(voice == 1, encoded, nowMs);
  m_bytesConverted.store(m_encoder->ConvertedBytes(), std::memory_order_relaxed);
  if (!m_suppressed) Append(m_encoded.data(), static_cast<std::uint16_t>(encoded));
  const std::uint64_t elapsedNs = MonotonicNs() - startNs;
  ++m_encodeCycles;
  m_encodeNs += elapsedNs;
  if (elapsedNs >= kSlowEncodeNs) {
    ++m_slowCycles;
    TraceWarning(kCode, "WARNING: Encode time: %d ms, Average encode time: %d ms!", static_cast<int>(elapsedNs / 1'000'000),
                 static_cast<int>(AverageEncodeMs()));
  }
}

// Voice counts as active only after lasting voiceActivityMs: with 200, a spurt from 1000 shows at
// the first voiced frame from 1200 on, and one silent frame ends it. Silence from 5000 with a
// suppression time of 2000 asks for a stop from 7000 on. An encoder that gives 0 bytes at the end
// of a spurt gets the stop at once.
void CAudioTxPath::UpdateSpurt(bool voice, std::size_t encodedBytes, std::uint64_t nowMs) {
  if (voice) {
    if (!m_inSpurt) {
      m_inSpurt = true;
      m_voiceDueMs = nowMs + m_settings.voiceActivityMs;
      m_suppressed = false;
    } else if (!m_voiceActive.load(std::memory_order_relaxed) && m_settings.voiceActivityMs != 0 && nowMs >= m_voiceDueMs) {
      m_voiceActive.store(true, std::memory_order_relaxed);
    }
    return;
  }
  if (m_inSpurt) {
    m_inSpurt = false;
    m_voiceActive.store(false, std::memory_order_relaxed);
    if (encodedBytes == 0) {
      RequestStop();
      m_suppressed = true;
    } else {
      m_silenceDueMs = nowMs + m_settings.silenceSuppressionMs;
    }
  } else if (m_settings.silenceSuppressionMs != 0 && !m_suppressed && nowMs >= m_silenceDueMs) {
    RequestStop();
    m_suppressed = true;
  }
}

void CAudioTxPath::Append(const std::uint8_t* frame, std::uint16_t bytes) {
  if (!m_writer.AddFrame(m_packetId, frame, bytes)) {
    // The datagram is full: what it holds goes now and the frame starts the next.
    SendDatagram(m_lastNowMs);
    if (!m_writer.AddFrame(m_packetId, frame, bytes)) {
      m_sendErrors.fetch_add(1, std::memory_order_relaxed);  // a frame larger than any datagram
      return;
    }
  }
  // The id moves on only for a frame that went in, so suppressed or refused frames leave no gap
  // for the receiver.
  ++m_packetId;
  m_bytesEncoded.fetch_add(bytes, std::memory_order_relaxed);
}

void CAudioTxPath::SendDatagram(std::uint64_t nowMs) {
  m_lastNowMs = nowMs;
  const std::uint32_t length = m_writer.Finish();
  // An empty datagram, as when all its frames were suppressed, is not sent and leaves the
  // keep-alive time alone. A failed send is counted and not repeated.
  if (length > 0) {
    if (m_sink.Send(m_writer.Data(), length) != static_cast<int>(length)) m_sendErrors.fetch_add(1, std::memory_order_relaxed);
    m_keepAliveDueMs = nowMs + kKeepAliveMs;
  }
  m_writer.Begin(m_settings.clientIndex);
}

void CAudioTxPath::SendShort(const std::uint8_t* bytes, std::uint32_t length, const char* failure, std::uint64_t nowMs) {
  const int sent = m_sink.Send(bytes, length);
  if (sent != static_cast<int>(length)) {
    m_sendErrors.fetch_add(1, std::memory_order_relaxed);
    TraceError(kCode, "%s Bytes Sent: %d ", failure, sent);
  }
  // Moved on after a failure too, so the next attempt waits a full interval.
  m_keepAliveDueMs = nowMs + kKeepAliveMs;
}

void CAudioTxPath::SendStopOrKeepAlive(std::uint64_t nowMs) {
  // Requests made since the last call merge into one stop, which also takes the place of a
  // keep-alive due now.
  if (m_stopRequested.exchange(false, std::memory_order_acq_rel)) {
    std::uint8_t stop[2];
    WriteAudioStop(stop, m_settings.clientIndex);
    SendShort(stop, sizeof stop, "****ERROR*** Failed to send audio stop message!!! ...", nowMs);
    m_voiceActive.store(false, std::memory_order_relaxed);
    m_inSpurt = false;
  } else if (nowMs >= m_keepAliveDueMs) {
    const std::uint8_t keepAlive = 0;
    SendShort(&keepAlive, 1, "****ERROR*** Failed to keep alive message!!! ...", nowMs);
  }
}

// Sent whether or not a stop went before. The time passed is only a filler for the keep-alive,
// which Start sets anew.
void CAudioTxPath::SendFinalStop() {
  std::uint8_t stop[2];
  WriteAudioStop(stop, m_settings.clientIndex);
  SendShort(stop, sizeof stop, "****ERROR*** Failed to send final audio stop message!!! ...", m_keepAliveDueMs);
}

}  // namespace orun
