#include "server/channel/CAudioSender.h"

#include <cstdio>

#include "common/log/Trace.h"
#include "common/net/CDatagramSendBatch.h"
#include "common/net/CIpSocket2.h"
#include "server/channel/AudioPathCounters.h"
#include "server/channel/CSharedFrames.h"
#include "server/channel/CClientStatistics.h"
#include "server/channel/CSessionAudio.h"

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
  m_setupKey = codec ? codec->EncoderSetupKey() : 0;
  m_encoderFrames = 0;
  m_encoderBehind = false;
  m_sharedEncoder = -1;
  m_behind = false;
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

int CAudioSender::Collect(CDatagramSendBatch& batch, Scratch& scratch, CSharedFrames* group) {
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
  if (group && (m_setupKey == 0 || group->Key() != m_setupKey)) group = nullptr;
  int added = 0;
  while (ring->HasMinimumFill() && AddDatagram(*ring, *codec, batch, scratch, group)) ++added;
  if (AddStopWhenDrained(*ring, *codec, batch)) ++added;
  return added;
}

bool CAudioSender::AddDatagram(CPacketRingBuffer& ring, CAudioCodec& codec, CDatagramSendBatch& batch, Scratch& scratch,
                               CSharedFrames* group) {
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
    std::size_t encoded = 0;
    const std::uint8_t* bytes =
        EncodeFrame(codec, frame ? frame : scratch.frame, scratch, group, inPlace ? space : nullptr, room, encoded);
    if (frame) ring.CommitRead(m_frameBytes);
    if (encoded > 0xFFFF) break;
    const auto length = static_cast<std::uint16_t>(encoded);
    if (bytes == space ? !datagram.CommitFrame(m_packetId, length) : !datagram.AddFrame(m_packetId, bytes, length)) break;
    ++m_packetId;
  }
  const std::uint32_t length = datagram.Finish();
  if (length == 0) return false;
  batch.Commit(length, m_to);
  m_streaming.store(true, std::memory_order_release);
  return true;
}

const std::uint8_t* CAudioSender::EncodeFrame(CAudioCodec& codec, const void* frame, Scratch& scratch, CSharedFrames* group,
                                              std::uint8_t* space, std::uint32_t room, std::size_t& encoded) {
  if (group) {
    const int i = SharedFrameFor(*group, frame);
    if (i >= 0) {
      const CSharedFrames::Frame& taken = group->At(i);
      m_sharedEncoder = taken.encoder;
      m_sharedReset = taken.reset;
      m_sharedNumber = taken.number;
      m_encoderBehind = true;
      ++scratch.sharedFrames;
      encoded = taken.encodedBytes;
      return group->Encoded(i);
    }
  }
  // Its own encoder codes the frame: from a clean start where it has
  // missed frames of this stream.
  if (m_encoderBehind) ResetEncoder(codec);
  m_sharedEncoder = -1;
  std::uint8_t* out = space ? space : scratch.encoded;
  encoded = space ? room : sizeof scratch.encoded;
  codec.Encode(frame, m_frameBytes / 2, out, encoded);
  ++scratch.encodedFrames;
  if (group) {
    const CSharedFrames::Frame kept{m_client, m_encoderResets, m_encoderFrames, m_frameBytes, static_cast<std::uint32_t>(encoded)};
    group->Add(kept, frame, out);
  }
  ++m_encoderFrames;
  return out;
}

int CAudioSender::SharedFrameFor(const CSharedFrames& group, const void* frame) const {
  // In step: the frame that follows the last one taken from that encoder.
  if (m_sharedEncoder >= 0) {
    const int next = group.Following(m_sharedEncoder, m_sharedReset, m_sharedNumber);
    if (next >= 0 && group.SameInput(next, frame, m_frameBytes)) return next;
  }
  // Joining a stream: never this sender's own, nor one it has gone past.
  for (int i = 0; i < group.Count(); ++i) {
    const CSharedFrames::Frame& f = group.At(i);
    if (f.encoder == m_client) continue;
    if (f.encoder == m_sharedEncoder && f.reset == m_sharedReset && f.number <= m_sharedNumber) continue;
    if (group.SameInput(i, frame, m_frameBytes)) return i;
  }
  return -1;
}

void CAudioSender::ResetEncoder(CAudioCodec& codec) {
  (void)codec.InitializeEncoder();
  ++m_encoderResets;
  m_encoderFrames = 0;
  m_encoderBehind = false;
  m_sharedEncoder = -1;
}

void CAudioSender::DropBacklog(CPacketRingBuffer& ring) {
  // Whole datagrams only: the part of the next one waits for its partners.
  const std::uint32_t fill = ring.GetFillLevel();
  const std::uint32_t whole = fill - fill % m_packetBytes;
  const bool wasBehind = m_behind;
  m_behind = whole > m_mostBacklogBytes;
  // A tick that was merely late leaves such a backlog once, and the
  // listener needs all of it; found again at the next pass, the workers
  // cannot keep up.
  if (!m_behind || !wasBehind) return;
  const std::uint32_t dropped = ring.Discard(whole - m_mostBacklogBytes);
  AudioPathCounters::Add(AudioPathStatistics().sendBacklogFrames, dropped / m_frameBytes);
}

bool CAudioSender::AddStopWhenDrained(CPacketRingBuffer& ring, CAudioCodec& codec, CDatagramSendBatch& batch) {
  if (!m_streaming.load(std::memory_order_relaxed) || !ring.IsOutputStopped()) return false;
  WriteAudioStop(batch.Slot(m_socketFd), static_cast<std::uint16_t>(m_client));
  batch.Commit(2, m_to);
  ResetEncoder(codec);
  m_streaming.store(false, std::memory_order_release);
  return true;
}

}  // namespace orun
