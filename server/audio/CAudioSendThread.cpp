/*
 * Turns the audio in a client's send ring into datagrams and sends them to the address the session
 * holds. The thread waits for a port, then repeats SendPass, which encodes and sends one datagram
 * once the ring holds enough frames and then checks whether the stream has ended. The m_stopSent
 * flag links the two halves: sending audio clears it, and the stop message sets it again, so each
 * stretch of audio is followed by one stop attempt.
 */
#include "server/audio/CAudioSendThread.h"

#include <cstdio>
#include <cstring>

#include "common/codec/CAudioCodec.h"
#include "common/net/CIpSocket2.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "server/session/CSessionAudio.h"

namespace orun {
namespace {

constexpr std::uint32_t kFrameBytes = CSessionAudio::kDecodeBufferBytes;  // largest device frame (20 ms at 48 kHz: 1,920)
constexpr std::size_t kEncodedBytes = CAudioCodec::kMaxPayloadBytes;

// Building the bytes by shifts gives network order on a host of either endianness: port 9000
// (0x2328) is stored as 23 28.
IpAddressRecord ClientRecord(const CSessionAudio& audio) {
  IpAddressRecord to;
  to.isInet = true;
  const std::uint32_t a = audio.Address();
  const std::uint16_t p = audio.Port();
  // The record is in network order; the session keeps host order.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(a >> 24), static_cast<std::uint8_t>(a >> 16),
                                 static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
  std::uint32_t net = 0;
  std::memcpy(&net, bytes, 4);
  const std::uint8_t portBytes[2] = {static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
  std::memcpy(&to.port, portBytes, 2);
  to.address = net;
  return to;
}

}  // namespace

CAudioSendThread::CAudioSendThread(CSessionAudio& audio, int clientIndex)
    : CThread("Audio Send"),
      m_audio(audio),
      m_client(clientIndex),
      m_writer(std::make_unique<CAudioDatagramWriter>(static_cast<std::uint16_t>(clientIndex))),
      m_frame(std::make_unique<std::uint8_t[]>(kFrameBytes)),
      m_encoded(std::make_unique<std::uint8_t[]>(kEncodedBytes)) {}

void CAudioSendThread::Configure(CIpSocket2* socket, int framesPerPacket, const char* labelText) {
  m_socket = socket;
  // At least 1: with 0 the encoding loop would never take a frame.
  m_framesPerPacket = framesPerPacket > 0 ? framesPerPacket : 1;
  std::snprintf(m_label, sizeof m_label, "%s", labelText ? labelText : "");
  m_packetId = 1;
  m_stopSent = true;  // nothing to end before the first audio has gone out
}

void CAudioSendThread::Thread() {
  const std::uint32_t code = TraceCode(kTraceAudioTransmitProcessing, static_cast<std::uint32_t>(m_client));
  // Port 0 means that no client address is known yet; the stop request is checked on each turn so
  // that a logout can end the wait.
  while (m_audio.Port() == 0) {
    if (IsStopRequested()) {
      TraceInfo(code, "Audio send thread terminated while waiting for Audio IP Address...");
      return;
    }
    SleepMs(kAddressWaitMs);
  }
  CAudioCodec* codec = m_audio.Codec();
  // The sleep stays below the frame duration, so 5 ms frames get the shorter 1 ms.
  const std::uint32_t idleMs = codec && codec->GetFrameDuration() == 5 ? 1 : 4;
  TraceInfo(code, "[%s]: Audio Send thread started ... Packets per transmission: %d", m_label, m_framesPerPacket);
  while (!IsStopRequested()) {
    // Sleeps only after a pass that sent nothing, so a backlog in the ring goes out without
    // pauses.
    if (!SendPass()) SleepMs(idleMs);
  }
  TraceInfo(code, "[%s]: Audio Send thread terminated", m_label);
}

bool CAudioSendThread::SendPass() {
  CPacketRingBuffer* ring = m_audio.SendRing();
  CAudioCodec* codec = m_audio.Codec();
  if (!ring || !codec || !m_socket) return false;
  const std::uint32_t frameBytes = codec->GetNativeFrameBytes();
  // m_frame holds kFrameBytes, so a larger frame would overrun it in EncodeAndSend.
  if (frameBytes == 0 || frameBytes > kFrameBytes) return false;
  // A full datagram's worth: 2 frames of 1,920 bytes make 3,840.
  ring->SetMinimumFill(static_cast<std::uint32_t>(m_framesPerPacket) * frameBytes);
  bool sent = false;
  if (ring->HasMinimumFill()) {
    sent = EncodeAndSend();
  }
  // Runs even when nothing was encoded, because a drained ring no longer reaches the minimum fill.
  SendStopWhenDrained();
  return sent;
}

bool CAudioSendThread::EncodeAndSend() {
  CPacketRingBuffer* ring = m_audio.SendRing();
  CAudioCodec* codec = m_audio.Codec();
  const std::uint32_t frameBytes = codec->GetNativeFrameBytes();
  m_writer->Begin(static_cast<std::uint16_t>(m_client));
  for (int i = 0; i < m_framesPerPacket && ring->GetFillLevel() >= frameBytes; ++i) {
    std::uint32_t got = frameBytes;
    ring->Read(m_frame.get(), got);
    // The read sets got to the bytes delivered; a short frame is not encoded.
    if (got < frameBytes) break;
    // Goes in as the capacity of m_encoded and comes back as the encoded length.
    std::size_t encoded = kEncodedBytes;
    // Two bytes per sample: 1,920 bytes are 960 samples.
    codec->Encode(m_frame.get(), frameBytes / 2, m_encoded.get(), encoded);
    if (encoded > 0xFFFF || !m_writer->AddFrame(m_packetId, m_encoded.get(), static_cast<std::uint16_t>(encoded))) break;
    // Advances only for frames the writer accepted, and carries on across datagrams; after 65,535
    // it wraps to 0.
    ++m_packetId;
  }
  const std::uint32_t length = m_writer->Finish();
  if (length == 0) return false;
  // Cleared before the send, so a stop follows even if this datagram fails.
  m_stopSent = false;
  return SendAll(m_writer->Data(), length);
}

bool CAudioSendThread::SendAll(const std::uint8_t* data, std::uint32_t length) {
  const std::uint32_t code = TraceCode(kTraceAudioTransmitProcessing, static_cast<std::uint32_t>(m_client));
  const IpAddressRecord to = ClientRecord(m_audio);
  std::uint32_t sentBytes = 0;
  while (sentBytes < length) {
    // Checked before each attempt, so a socket that keeps blocking cannot hold up the thread's
    // end.
    if (IsStopRequested()) {
      TraceWarning(code, "[%s] ***WARNING*** Termination requested while in audio send loop ... iBytesToSend: %u, iBytesSent: %u",
                   m_label, length, sentBytes);
      return false;
    }
    const int n = m_socket->SendTo(data + sentBytes, static_cast<int>(length - sentBytes), to);
    // SendTo reports an error as its negated code; would-block is retried after 1 ms, while other
    // errors give up the datagram.
    if (n == -kSocketErrorWouldBlock) {
      TraceWarning(code, "[%s] A non-blocking socket operation could not be completed immediately!", m_label);
      SleepMs(1);
      continue;
    }
    if (n <= 0) {
      TraceError(code, "[%s] ***ERROR*** Socket error: %d", m_label, n < 0 ? -n : n);
      return false;
    }
    if (static_cast<std::uint32_t>(n) < length - sentBytes) {
      TraceError(code, "[%s] ****ERROR*** Failed to send audio packet!!! ... Bytes Sent: %d ", m_label, n);
    }
    sentBytes += static_cast<std::uint32_t>(n);
  }
  return true;
}

void CAudioSendThread::SendStopWhenDrained() {
  CPacketRingBuffer* ring = m_audio.SendRing();
  if (m_stopSent || !ring->IsOutputStopped()) return;
  std::uint8_t stop[2];
  WriteAudioStop(stop, static_cast<std::uint16_t>(m_client));
  const int n = m_socket->SendTo(stop, 2, ClientRecord(m_audio));
  if (n != 2) {
    TraceError(TraceCode(kTraceAudioTransmitProcessing, static_cast<std::uint32_t>(m_client)),
               "[%s] ****ERROR*** Failed to send audio stop message!!! ... Bytes Sent: %d ", m_label, n);
  }
  (void)m_audio.Codec()->InitializeEncoder();
  // Set even when the send failed, so the stop is tried once and not on every idle pass.
  m_stopSent = true;
}

}  // namespace orun
