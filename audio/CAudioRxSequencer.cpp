/*
 * Turns received datagrams into decoder calls in packet-id order, with m_expected holding the id
 * whose turn is next. Receive checks a datagram and passes its sub-packets one by one to
 * OnSubPacket, which decodes the one in turn and leaves others to OnOutOfTurn. Held packets are
 * not decoded as soon as a gap closes, but when a later packet comes out of turn: with 10
 * expected, 11 is held, 10 is decoded, and 12 then brings out 11 before itself.
 */
#include "audio/CAudioRxSequencer.h"

#include <algorithm>
#include <cstdlib>

#include "audio/IRxFrameDecoder.h"
#include "common/log/Trace.h"
#include "common/net/AudioDatagram.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceAudioReceiveProcessing);

// Gap from expected to id across the 16-bit wrap: 65535 -> 0 is +1.
int IdGap(std::uint16_t id, std::uint16_t expected) {
  // The difference wraps as unsigned and is then read as signed, so the shorter way round counts:
  // id 3 with 65534 expected gives 5, id 65534 with 3 expected gives -5.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(id - expected));
}

}  // namespace

CAudioRxSequencer::CAudioRxSequencer(IRxFrameDecoder& decoder) : m_decoder(decoder) {}

// Sequencing state and trace throttles start afresh; the received, lost and peak figures are left
// as they are and run on across streams.
void CAudioRxSequencer::Start(const RxSequencerSettings& settings) {
  m_settings = settings;
  m_settings.resequencerDepth = std::clamp(m_settings.resequencerDepth, 0, CPacketResequencer::kSlots);
  m_jitterTargetMs = m_settings.adaptive ? m_settings.frameMs : m_settings.jitterMs;
  m_jitterMs.store(m_jitterTargetMs, std::memory_order_relaxed);
  m_adaptation.Reset();
  m_store.Clear();
  m_firstPacket = true;
  m_expected = 1;
  m_hasArrivalReference = false;
  m_crcTrace.Reset();
  m_malformedTrace.Reset();
}

RxDatagramResult CAudioRxSequencer::Receive(std::uint8_t* datagram, std::uint32_t length, std::uint32_t arrivalMs,
                                            bool dropOne) {
  switch (ClassifyAudioDatagram(length)) {
    case AudioDatagramKind::StopOrPathTest:
      OnAudioStop();
      return RxDatagramResult::AudioStop;
    case AudioDatagramKind::Audio:
      break;
    default:
      return RxDatagramResult::Ignored;
  }
  const AudioCrcCheck crc = CheckAudioDatagramCrc(datagram, length);
  std::uint32_t times = 0;
  if (!crc.ok) {
    if (m_crcTrace.Note(arrivalMs, times)) {
      TraceWarning(kCode, "Audio datagram CRC mismatch: received 0x%04x, computed 0x%04x, Occurrences: %u",
                   crc.received, crc.computed, times);
    }
    return RxDatagramResult::CrcMismatch;
  }
  CAudioSubPacketWalker walker(datagram, length);
  AudioSubPacket packet{};
  bool first = true;
  // dropOne is this call's own copy, handed on by reference: the first sub-packet in turn clears
  // it, and the others of the datagram are decoded normally.
  while (walker.Next(packet)) {
    OnSubPacket(packet, first, arrivalMs, dropOne);
    first = false;
  }
  // Asked only after the walk, so sub-packets ahead of the bad one have already been decoded or
  // held when Malformed is returned.
  if (walker.Malformed()) {
    if (m_malformedTrace.Note(arrivalMs, times)) {
      TraceError(kCode,
                 "ERROR: Audio Packet Size is zero; processing terminated!! ... Bytes Received: %u, Occurrences: %u",
                 length, times);
    }
    return RxDatagramResult::Malformed;
  }
  return RxDatagramResult::Audio;
}

void CAudioRxSequencer::OnAudioStop() {
  m_firstPacket = true;
  m_store.Clear();
}

void CAudioRxSequencer::OnSubPacket(const AudioSubPacket& packet, bool firstOfDatagram, std::uint32_t arrivalMs,
                                    bool& dropOne) {
  if (m_firstPacket) {
    // A new stream (first packet of this thread, or after a stop) starts at
    // its own id: a restarted sender is not taken for a late one.
    m_firstPacket = false;
    m_hasArrivalReference = false;
    m_expected = packet.packetId;
  }
  if (packet.packetId != m_expected) {
    OnOutOfTurn(packet);
    return;
  }
  // Sub-packets of one datagram share arrivalMs, so a later one would measure 0 ms; only the first
  // can show the spacing between datagrams.
  if (firstOfDatagram && m_hasArrivalReference) NoteArrival(arrivalMs);
  m_arrivalReferenceMs = arrivalMs;
  m_hasArrivalReference = true;
  ++m_expected;
  m_received.fetch_add(1, std::memory_order_relaxed);
  if (dropOne) {
    dropOne = false;
    m_decoder.DecodeAudioReceivePacket(nullptr);
  } else {
    m_decoder.DecodeAudioReceivePacket(packet.raw);
  }
}

// Deviation is the elapsed time less the spacing one datagram covers: at 2 frames of 20 ms,
// arrivals at 1000 and 1055 give 55 - 40 = +15, and an early one after 30 ms gives -10. The peak
// keeps the magnitude, the adaptation gets the sign.
void CAudioRxSequencer::NoteArrival(std::uint32_t arrivalMs) {
  const int spacingMs = m_settings.framesPerPacket * m_settings.frameMs;
  const auto elapsed = static_cast<std::int64_t>(arrivalMs) - static_cast<std::int64_t>(m_arrivalReferenceMs);
  const auto deviation = static_cast<int>(std::clamp<std::int64_t>(std::abs(elapsed) - spacingMs, -32768, 32767));
  const int magnitude = std::abs(deviation);
  if (magnitude > m_peakDeviationMs.load(std::memory_order_relaxed)) {
    m_peakDeviationMs.store(magnitude, std::memory_order_relaxed);
  }
  if (m_settings.adaptive && m_adaptation.Adjust(deviation, m_settings.frameMs, m_jitterTargetMs, "Receive")) {
    m_jitterMs.store(m_jitterTargetMs, std::memory_order_relaxed);
  }
}

// The caller makes sure that subPacket carries the id m_expected; the 16-bit increment wraps from
// 65535 to 0 by itself.
void CAudioRxSequencer::Decode(const std::uint8_t* subPacket) {
  ++m_expected;
  m_received.fetch_add(1, std::memory_order_relaxed);
  m_decoder.DecodeAudioReceivePacket(subPacket);
}

// takeOffLost corrects a loss count that covered packets still in the store. With 10 expected, 16
// held and depth 6, the arrival of 17 counts 7 lost; 16 restarts the sequence, 17 follows from the
// store and takes one off, which leaves 6 for ids 10 to 15.
void CAudioRxSequencer::DecodeStoredInTurn(bool takeOffLost) {
  while (const std::uint8_t* held = m_store.TakeById(m_expected)) {
    Decode(held);
    if (takeOffLost) m_lost.fetch_sub(1, std::memory_order_relaxed);
  }
}

void CAudioRxSequencer::OnOutOfTurn(const AudioSubPacket& packet) {
  // Without a reference the next packet in turn only sets a new one, so a spacing stretched by
  // disorder never reaches the jitter figures.
  m_hasArrivalReference = false;
  DecodeStoredInTurn(false);
  if (packet.packetId == m_expected) {
    Decode(packet.raw);
    return;
  }
  TraceInfo(kCode, "Received packet ID %d but expected packet ID %d!", packet.packetId, m_expected);
  const int gap = IdGap(packet.packetId, m_expected);
  if (gap > m_settings.resequencerDepth) {
    m_decoder.DecodeAudioReceivePacket(nullptr);
    m_lost.fetch_add(static_cast<std::uint32_t>(gap), std::memory_order_relaxed);
    TraceWarning(kCode, "ERROR: Packet(s) assumed lost at packet ID %d!", m_expected);
    const std::uint8_t* nearest = nullptr;
    // The new packet joins the held ones, so the restart picks the nearest among them all and
    // skips as few ids as it can. With an empty store, or when the store refuses the packet, the
    // sequence restarts at the packet itself.
    if (m_store.GetCount() > 0 && m_store.Store(packet.raw, packet.rawBytes)) nearest = m_store.TakeNearest(m_expected);
    if (nearest) {
      m_expected = CPacketResequencer::IdOf(nearest);
      TraceInfo(kCode, "Packet sequencing restarted at packet ID %d!", m_expected);
      Decode(nearest);
      DecodeStoredInTurn(true);
    } else {
      m_expected = packet.packetId;
      TraceInfo(kCode, "Packet sequencing restarted at packet ID %d!", m_expected);
      Decode(packet.raw);
    }
    TraceInfo(kCode, "Cumulative Packets Received: %u, Cumulative Packets Lost %u!", PacketsReceived(), PacketsLost());
  } else if (gap > 0) {
    // A packet the store does not take will not be decoded later, so it counts as lost now.
    if (!m_store.Store(packet.raw, packet.rawBytes)) m_lost.fetch_add(1, std::memory_order_relaxed);
  } else {
    TraceInfo(kCode, "ERROR: Packet ID %d received which was already presumed to be lost! (%d)", packet.packetId, gap);
  }
}

}  // namespace orun
