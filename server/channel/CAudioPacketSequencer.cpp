/*
 * Walks a datagram's sub-packets and hands their frames to the session's decoder in id order.
 * ProcessDatagram deals with the expected id itself and passes any other to HandleOutOfOrder,
 * which decodes from the resequencer or stores into it. Both rely on m_expected, the next id to
 * decode, and move it on past what they decode. While m_waiting is set, the next accepted
 * sub-packet sets m_expected anew, which is how a stream begins after Configure or OnAudioStop.
 * The in-order path does not look into the resequencer, so held packets wait there until the next
 * out-of-order one arrives.
 */
#include "server/channel/CAudioPacketSequencer.h"

#include <cstdlib>

#include "common/net/AudioDatagram.h"
#include "common/log/Trace.h"
#include "server/channel/AudioPathCounters.h"
#include "server/channel/CSessionAudio.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceAudioReceiveProcessing);

// Distance from expected to id across the 16-bit wrap: 65535 -> 0 is +1.
int IdDistance(std::uint16_t id, std::uint16_t expected) {
  // The difference is cut to 16 bits and read as signed, so anything up to 32767 ahead is
  // positive. Id 65534 against expected 1 gives 65533, which reads as -3: behind.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(id - expected));
}

}  // namespace

CAudioPacketSequencer::CAudioPacketSequencer(CSessionAudio& audio, const char* label) : m_audio(audio), m_label(label) {}

// Sets the stream state back to that of a fresh login, including the rule for the very first id.
// m_droppedFrames is not reset and runs on across calls.
void CAudioPacketSequencer::Configure(const SequencerSettings& settings) {
  m_settings = settings;
  if (m_settings.automaticJitter) m_settings.jitterMs = m_settings.frameMs;
  m_resequencer.Clear();
  m_adaptation.Reset();
  m_waiting = true;
  m_firstEver = true;
  m_expected = 0;
  m_lastArrivalMs = 0;
  m_dropBudgetMs = 0;
  m_largestDeviationMs = 0;
  m_firstPacketTrace.Reset();
  m_lossTrace.Reset();
  m_outOfOrderTrace.Reset();
  m_repeatTrace.Reset();
  m_malformedTrace.Reset();
}

// Held packets belong to the stream that ended and must not be matched against the ids of the next
// one. m_firstEver stays false, so the next stream may begin at any id.
bool CAudioPacketSequencer::OnAudioStop() {
  if (m_firstEver) return false;
  m_waiting = true;
  m_resequencer.Clear();
  return true;
}

int CAudioPacketSequencer::TakeLargestDeviationMs() {
  const int largest = m_largestDeviationMs;
  m_largestDeviationMs = 0;
  return largest;
}

void CAudioPacketSequencer::Decode(const std::uint8_t* frame, std::uint16_t bytes) {
  m_audio.PacketsReceived().fetch_add(1, std::memory_order_relaxed);
  m_audio.DecodeFrame(frame, bytes);
}

void CAudioPacketSequencer::DecodeStored(const std::uint8_t* stored) {
  const std::uint16_t length = CPacketResequencer::LengthOf(stored);
  // The stored length includes the sub-packet head, which is taken off to leave the frame's own
  // bytes.
  Decode(stored + kAudioSubPacketHeadBytes, static_cast<std::uint16_t>(length - kAudioSubPacketHeadBytes));
}

// Decodes held packets until the first id that is missing. With takeOffLost each one also takes
// one off the loss count, because the caller has already added the whole gap to it.
void CAudioPacketSequencer::DecodeHeldInOrder(bool takeOffLost) {
  while (const std::uint8_t* held = m_resequencer.TakeById(m_expected)) {
    DecodeStored(held);
    ++m_expected;
    if (takeOffLost) m_audio.PacketsLost().fetch_sub(1, std::memory_order_relaxed);
  }
}

void CAudioPacketSequencer::NoteArrival(std::uint32_t arrivalMs) {
  const int intervalMs = m_settings.framesPerPacket * m_settings.frameMs;
  const std::uint32_t gap = arrivalMs >= m_lastArrivalMs ? arrivalMs - m_lastArrivalMs : m_lastArrivalMs - arrivalMs;
  // The deviation is the gap between datagrams less the audio time one datagram carries. With 2
  // frames of 20 ms, a gap of 55 ms gives +15 and one of 30 ms gives -10. The cap keeps the cast
  // to int from overflowing.
  const int deviation = static_cast<int>(gap > 0x7FFFFFFF ? 0x7FFFFFFF : gap) - intervalMs;
  if (std::abs(deviation) > m_largestDeviationMs) m_largestDeviationMs = std::abs(deviation);
  if (m_settings.automaticJitter) m_adaptation.Adjust(deviation, m_settings.frameMs, m_settings.jitterMs, m_label);
}

void CAudioPacketSequencer::ProcessDatagram(const std::uint8_t* datagram, std::uint32_t length, std::uint32_t arrivalMs) {
  CAudioSubPacketWalker walker(datagram, length);
  AudioSubPacket packet{};
  bool first = true;
  while (walker.Next(packet)) {
    if (m_waiting) {
      // Only the first stream after Configure is held to the low id. The return gives up the whole
      // datagram and leaves m_waiting set, so the next datagram is tested again.
      if (m_firstEver && packet.packetId > kHighestFirstPacketId) {
        AudioPathCounters::Add(AudioPathStatistics().beforeFirstPacket);
        std::uint32_t times = 0;
        if (m_firstPacketTrace.Note(arrivalMs, times)) {
          TraceWarning(kCode,
                       "[%s] Received erroneous Audio Packet while waiting for first packet! ... Packet ID: %d, "
                       "Occurrences: %u",
                       m_label, packet.packetId, times);
        }
        return;
      }
      // Taking the packet's own id as expected makes the comparison below succeed, so the first
      // packet is decoded at once. A zero m_lastArrivalMs means there is no earlier arrival to
      // measure from, which keeps the pause before the stream out of the jitter figures.
      m_expected = packet.packetId;
      m_lastArrivalMs = 0;
      m_waiting = false;
      m_firstEver = false;
    }
    if (packet.packetId == m_expected) {
      // Sub-packets of one datagram share its arrival time, so only the first one is measured.
      if (first && m_lastArrivalMs != 0) NoteArrival(arrivalMs);
      m_lastArrivalMs = arrivalMs;
      ++m_expected;
      if (m_dropBudgetMs > 0) {
        // Rate stabilisation: the decoder still advances, nothing is written.
        m_audio.PacketsReceived().fetch_add(1, std::memory_order_relaxed);
        m_audio.DecodeFrame(nullptr, 0);
        m_droppedFrames.fetch_add(1, std::memory_order_relaxed);
        // A budget is used up in whole frames: 50 ms at 20 ms a frame goes 30, 10, then below zero
        // and back to 0, so three frames are dropped.
        m_dropBudgetMs -= m_settings.frameMs;
        if (m_dropBudgetMs < 0) m_dropBudgetMs = 0;
      } else {
        Decode(packet.frame, packet.frameBytes);
      }
    } else {
      HandleOutOfOrder(packet, arrivalMs);
    }
    first = false;
  }
  // Sub-packets ahead of the bad one have already been handled by now; only the rest of the
  // datagram is given up.
  if (!walker.ZeroLength() && !walker.Malformed()) return;
  std::uint32_t times = 0;
  if (!m_malformedTrace.Note(arrivalMs, times)) return;
  if (walker.ZeroLength()) {
    TraceError(kCode,
               "[%s]: ERROR: Audio Packet Size is zero; processing terminated!! ... Bytes Received: %u, "
               "Occurrences: %u",
               m_label, length, times);
  } else {
    TraceError(kCode,
               "[%s]: ERROR: Audio Packet Size below 4 bytes or past the end; processing terminated!! ... Bytes "
               "Received: %u, Occurrences: %u",
               m_label, length, times);
  }
}

void CAudioPacketSequencer::HandleOutOfOrder(const AudioSubPacket& packet, std::uint32_t arrivalMs) {
  // The next in-order arrival is not measured, as its gap would span the disorder.
  m_lastArrivalMs = 0;
  // Held packets may close the gap first. If 11 was held and 10 has since been decoded, the
  // arrival of 12 brings out 11 here, and 12 is then the expected id.
  DecodeHeldInOrder(false);
  if (packet.packetId == m_expected) {
    Decode(packet.frame, packet.frameBytes);
    ++m_expected;
    return;
  }
  std::uint32_t times = 0;
  if (m_outOfOrderTrace.Note(arrivalMs, times)) {
    TraceInfo(kCode, "[%s]: Received packet ID %d but expected packet ID %d! ... Occurrences: %u", m_label,
              packet.packetId, m_expected, times);
  }
  const int distance = IdDistance(packet.packetId, m_expected);
  // With a depth of 4 and 10 expected, id 14 is still stored, while 15, five ahead, makes the
  // sequencer give up waiting for 10.
  if (distance > m_settings.resequencerDepth) {
    m_audio.DecodeFrame(nullptr, 0);  // a lost frame keeps the decoder's state moving
    m_audio.PacketsLost().fetch_add(static_cast<std::uint32_t>(distance), std::memory_order_relaxed);
    // Kept for the trace, since m_expected moves on below.
    const std::uint16_t lostAt = m_expected;
    bool restarted = true;
    std::uint16_t restartId = packet.packetId;
    // The new packet joins those already held before one is taken, so the restart is at the one
    // the store finds nearest to the lost id and not simply at the newest. With nothing held, the
    // new packet itself is the restart.
    if (m_resequencer.GetCount() > 0) {
      (void)m_resequencer.Store(packet.raw, packet.rawBytes);
      if (const std::uint8_t* nearest = m_resequencer.TakeNearest(m_expected)) {
        restartId = CPacketResequencer::IdOf(nearest);
        DecodeStored(nearest);
        m_expected = static_cast<std::uint16_t>(restartId + 1);
        DecodeHeldInOrder(true);
      } else {
        restarted = false;
      }
    } else {
      Decode(packet.frame, packet.frameBytes);
      m_expected = static_cast<std::uint16_t>(packet.packetId + 1);
    }
    TraceLoss(arrivalMs, lostAt, restarted, restartId);
  } else if (distance > 0) {
    (void)m_resequencer.Store(packet.raw, packet.rawBytes);
  } else if (m_repeatTrace.Note(arrivalMs, times)) {
    TraceWarning(kCode,
                 "[%s]: ERROR: Packet ID %d received which was already received or presumed to be lost! (%d) ... "
                 "Occurrences: %u",
                 m_label, packet.packetId, distance, times);
  }
}

void CAudioPacketSequencer::TraceLoss(std::uint32_t arrivalMs, std::uint16_t lostAt, bool restarted,
                                      std::uint16_t restartId) {
  std::uint32_t times = 0;
  // One throttle governs all the lines of a loss, so they appear together or not at all.
  if (!m_lossTrace.Note(arrivalMs, times)) return;
  TraceWarning(kCode, "[%s]: ERROR: Packet(s) assumed lost at packet ID %d! ... Occurrences: %u", m_label, lostAt,
               times);
  if (restarted) {
    TraceInfo(kCode, "[%s]: Packet sequencing restarted at packet ID %d!", m_label, restartId);
  } else {
    TraceWarning(kCode, "[%s]: Packet sequencing not restarted after packet ID %d????", m_label, lostAt);
  }
  TraceInfo(kCode, "[%s]: Cumulative Packets Received: %u, Cumulative Packets Lost %u!", m_label,
            m_audio.PacketsReceived().load(std::memory_order_relaxed),
            m_audio.PacketsLost().load(std::memory_order_relaxed));
}

}  // namespace orun
