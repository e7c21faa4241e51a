#include "server/audio/CAudioSender.h"

#include <cstdio>
#include <cstring>

#include "common/codec/CAudioCodec.h"
#include "common/log/Trace.h"
#include "common/net/CDatagramSendBatch.h"
#include "common/net/CIpSocket2.h"
#include "server/session/CClientStatistics.h"
#include "server/session/CSessionAudio.h"

namespace orun {
namespace {

constexpr std::uint32_t kFrameBytes = CSessionAudio::kDecodeBufferBytes;  // largest device frame (20 ms at 48 kHz: 1,920)
constexpr std::size_t kEncodedBytes = CAudioCodec::kMaxPayloadBytes;
static_assert(kMaxAudioDatagramBytes <= CDatagramSendBatch::kSlotBytes);

IpAddressRecord ClientRecord(const CSessionAudio& audio) { return IpAddressRecord::FromHost(audio.Address(), audio.Port()); }

}  // namespace

CAudioSender::CAudioSender(CSessionAudio& audio, int clientIndex)
    : m_audio(audio),
      m_client(clientIndex),
      m_writer(std::make_unique<CAudioDatagramWriter>(static_cast<std::uint16_t>(clientIndex))),
      m_frame(std::make_unique<std::uint8_t[]>(kFrameBytes)),
      m_encoded(std::make_unique<std::uint8_t[]>(kEncodedBytes)) {}

CAudioSender::~CAudioSender() { Stop(); }

void CAudioSender::Configure(CIpSocket2& socket, int framesPerPacket, const char* labelText) {
  m_socket = &socket;
  m_framesPerPacket = framesPerPacket > 0 ? framesPerPacket : 1;
  std::snprintf(m_label, sizeof m_label, "%s", labelText ? labelText : "");
  m_packetId = 1;
  m_streaming.store(false, std::memory_order_relaxed);  // nothing to end before the first audio has gone out
}

void CAudioSender::Start() {
  TraceInfo(TraceCode(kTraceAudioTransmitProcessing, static_cast<std::uint32_t>(m_client)),
            "[%s]: Audio Send thread started ... Packets per transmission: %d", m_label, m_framesPerPacket);
  m_gate.Open();
}

void CAudioSender::Stop() {
  // A worker that took the hold before it saw the stop finishes its batch
  // first: the wait is at most one send of one batch.
  if (!m_gate.Close()) return;
  m_streaming.store(false, std::memory_order_release);
  TraceInfo(TraceCode(kTraceAudioTransmitProcessing, static_cast<std::uint32_t>(m_client)),
            "[%s]: Audio Send thread terminated", m_label);
}

int CAudioSender::Collect(CDatagramSendBatch& batch) {
  CPacketRingBuffer* ring = m_audio.SendRing();
  CAudioCodec* codec = m_audio.Codec();
  if (!ring || !codec || !m_socket) return 0;
  const std::uint32_t frameBytes = codec->GetNativeFrameBytes();
  if (frameBytes == 0 || frameBytes > kFrameBytes) return 0;
  ring->SetMinimumFill(static_cast<std::uint32_t>(m_framesPerPacket) * frameBytes);
  ProcessClientStatistics().SetSendFill(m_client, static_cast<int>(ring->GetFillLevel() / frameBytes));
  int added = 0;
  while (ring->HasMinimumFill() && AddDatagram(batch)) ++added;
  if (AddStopWhenDrained(batch)) ++added;
  return added;
}

bool CAudioSender::AddDatagram(CDatagramSendBatch& batch) {
  CPacketRingBuffer* ring = m_audio.SendRing();
  CAudioCodec* codec = m_audio.Codec();
  const std::uint32_t frameBytes = codec->GetNativeFrameBytes();
  m_writer->Begin(static_cast<std::uint16_t>(m_client));
  for (int i = 0; i < m_framesPerPacket && ring->GetFillLevel() >= frameBytes; ++i) {
    std::uint32_t got = frameBytes;
    ring->Read(m_frame.get(), got);
    if (got < frameBytes) break;
    std::size_t encoded = kEncodedBytes;
    codec->Encode(m_frame.get(), frameBytes / 2, m_encoded.get(), encoded);
    if (encoded > 0xFFFF || !m_writer->AddFrame(m_packetId, m_encoded.get(), static_cast<std::uint16_t>(encoded))) break;
    ++m_packetId;
  }
  const std::uint32_t length = m_writer->Finish();
  if (length == 0) return false;
  std::memcpy(batch.Slot(m_socket->GetHandle()), m_writer->Data(), length);
  batch.Commit(length, ClientRecord(m_audio));
  m_streaming.store(true, std::memory_order_release);
  return true;
}

bool CAudioSender::AddStopWhenDrained(CDatagramSendBatch& batch) {
  CPacketRingBuffer* ring = m_audio.SendRing();
  if (!m_streaming.load(std::memory_order_relaxed) || !ring->IsOutputStopped()) return false;
  WriteAudioStop(batch.Slot(m_socket->GetHandle()), static_cast<std::uint16_t>(m_client));
  batch.Commit(2, ClientRecord(m_audio));
  (void)m_audio.Codec()->InitializeEncoder();
  m_streaming.store(false, std::memory_order_release);
  return true;
}

}  // namespace orun
