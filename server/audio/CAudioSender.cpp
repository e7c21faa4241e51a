#include "server/audio/CAudioSender.h"

#include <cstdio>

#include "common/log/Trace.h"
#include "common/net/CDatagramSendBatch.h"
#include "common/net/CIpSocket2.h"
#include "server/audio/AudioPathCounters.h"
#include "server/session/CClientStatistics.h"
#include "server/session/CSessionAudio.h"

namespace orun {
namespace {

static_assert(kMaxAudioDatagramBytes <= CDatagramSendBatch::kSlotBytes);
static_assert(CSessionAudio::kDecodeBufferBytes <= CAudioSender::kMaxFrameBytes);

}  // namespace

CAudioSender::CAudioSender(CSessionAudio& audio, int clientIndex) : m_audio(audio), m_client(clientIndex) {}

CAudioSender::~CAudioSender() { Stop(); }

void CAudioSender::Configure(CIpSocket2& socket, int framesPerPacket, const char* labelText) {
  CAudioCodec* codec = m_audio.Codec();
  m_ring.store(m_audio.SendRing(), std::memory_order_relaxed);
  m_codec.store(codec, std::memory_order_relaxed);
  m_codecState.store(codec ? codec->Codec() : nullptr, std::memory_order_relaxed);
  const std::uint32_t frameBytes = codec ? codec->GetNativeFrameBytes() : 0;
  m_frameBytes = frameBytes <= kMaxFrameBytes ? frameBytes : 0;
  m_framesPerPacket = framesPerPacket > 0 ? framesPerPacket : 1;
  m_packetBytes = static_cast<std::uint32_t>(m_framesPerPacket) * m_frameBytes;
  const std::uint32_t packetMs = static_cast<std::uint32_t>(m_framesPerPacket) * (codec ? codec->GetFrameDuration() : 0);
  const std::uint32_t mostPackets = packetMs > 0 && kMostBacklogMs / packetMs > 2 ? kMostBacklogMs / packetMs : 2;
  m_mostBacklogBytes = mostPackets * m_packetBytes;
  m_largestEncodedBytes = codec ? static_cast<std::uint32_t>(codec->LargestEncodedFrameBytes()) : 0;
  m_socketFd = socket.GetHandle();
  m_to = IpAddressRecord::FromHost(m_audio.Address(), m_audio.Port());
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

void CAudioSender::PrefetchTargets() const {
  constexpr int kLineBytes = 64;
  const auto* ring = reinterpret_cast<const char*>(m_ring.load(std::memory_order_relaxed));
  const auto* codec = reinterpret_cast<const char*>(m_codec.load(std::memory_order_relaxed));
  const auto* state = static_cast<const char*>(m_codecState.load(std::memory_order_relaxed));
  if (!ring || !codec || !state) return;
  // The ring's indices and flags span two lines; the codec's encoding state
  // (without a rate conversion) about four.
  __builtin_prefetch(ring);
  __builtin_prefetch(ring + kLineBytes);
  __builtin_prefetch(codec);
  for (int line = 0; line < 4; ++line) __builtin_prefetch(state + line * kLineBytes);
}

int CAudioSender::Collect(CDatagramSendBatch& batch, Scratch& scratch) {
  // The administration may make the buffers of a client whose audio runs
  // without them; they are never replaced or freed while it runs.
  CPacketRingBuffer* ring = m_ring.load(std::memory_order_relaxed);
  if (!ring) {
    ring = m_audio.SendRing();
    m_ring.store(ring, std::memory_order_relaxed);
  }
  CAudioCodec* codec = m_codec.load(std::memory_order_relaxed);
  if (!ring || !codec || m_frameBytes == 0) return 0;
  ring->SetMinimumFill(m_packetBytes);  // each tick: a reset of the ring clears it
  ProcessClientStatistics().SetSendFill(m_client, static_cast<int>(ring->GetFillLevel() / m_frameBytes));
  DropBacklog(*ring);
  int added = 0;
  while (ring->HasMinimumFill() && AddDatagram(*ring, *codec, batch, scratch)) ++added;
  if (AddStopWhenDrained(*ring, *codec, batch)) ++added;
  return added;
}

bool CAudioSender::AddDatagram(CPacketRingBuffer& ring, CAudioCodec& codec, CDatagramSendBatch& batch, Scratch& scratch) {
  CAudioDatagramBuilder datagram(batch.Slot(m_socketFd), static_cast<std::uint16_t>(m_client));
  for (int i = 0; i < m_framesPerPacket && ring.GetFillLevel() >= m_frameBytes; ++i) {
    // Encoded where the mixer left it (the codec only reads its input); a
    // frame that wraps round the ring's end is read out first.
    const void* frame = ring.ReadSpace(m_frameBytes);
    if (!frame) {
      std::uint32_t got = m_frameBytes;
      ring.Read(scratch.frame, got);
      if (got < m_frameBytes) break;
    }
    std::uint32_t room = 0;
    std::uint8_t* space = datagram.FrameSpace(room);
    const bool inPlace = space && m_largestEncodedBytes != 0 && room >= m_largestEncodedBytes;
    std::size_t encoded = inPlace ? room : sizeof scratch.encoded;
    codec.Encode(frame ? frame : scratch.frame, m_frameBytes / 2, inPlace ? space : scratch.encoded, encoded);
    if (frame) ring.CommitRead(m_frameBytes);
    if (encoded > 0xFFFF) break;
    const auto bytes = static_cast<std::uint16_t>(encoded);
    if (inPlace ? !datagram.CommitFrame(m_packetId, bytes) : !datagram.AddFrame(m_packetId, scratch.encoded, bytes)) break;
    ++m_packetId;
  }
  const std::uint32_t length = datagram.Finish();
  if (length == 0) return false;
  batch.Commit(length, m_to);
  m_streaming.store(true, std::memory_order_release);
  return true;
}

void CAudioSender::DropBacklog(CPacketRingBuffer& ring) {
  // Whole datagrams only: the part of the next one waits for its partners.
  const std::uint32_t fill = ring.GetFillLevel();
  const std::uint32_t whole = fill - fill % m_packetBytes;
  if (whole <= m_mostBacklogBytes) return;
  const std::uint32_t dropped = ring.Discard(whole - m_mostBacklogBytes);
  AudioPathCounters::Add(AudioPathStatistics().sendBacklogFrames, dropped / m_frameBytes);
}

bool CAudioSender::AddStopWhenDrained(CPacketRingBuffer& ring, CAudioCodec& codec, CDatagramSendBatch& batch) {
  if (!m_streaming.load(std::memory_order_relaxed) || !ring.IsOutputStopped()) return false;
  WriteAudioStop(batch.Slot(m_socketFd), static_cast<std::uint16_t>(m_client));
  batch.Commit(2, m_to);
  (void)codec.InitializeEncoder();
  m_streaming.store(false, std::memory_order_release);
  return true;
}

}  // namespace orun
