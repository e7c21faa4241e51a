/*
 * Turns the audio path's running totals into log lines. The thread sleeps for the interval, takes
 * a Snapshot, compares it with the last one it wrote and, if anything but the cycle count differs,
 * logs the four lines of FormatLines. A snapshot is gathered from the process-wide path counters,
 * the rings and sessions, and the mixer's counters, one value after another, so its figures need
 * not belong to the same instant. Configure sets plain pointers that the thread reads without a
 * lock, hence it must come before the start.
 */
#include "server/audio/CAudioActivityReport.h"

#include <cstdio>
#include <tuple>

#include "common/log/ActivityLog.h"
#include "server/channel/AudioPathCounters.h"
#include "server/audio/CAudioMixerThread.h"
#include "server/channel/CMixerClients.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {
namespace {

// Relaxed is enough: each counter is a figure of its own and no other data is read on the strength
// of it.
std::uint64_t Load(const std::atomic<std::uint64_t>& counter) { return counter.load(std::memory_order_relaxed); }

// The tuple holds references into s, so it must not outlive the snapshot. Only cycles is left out;
// a field added to the struct has to be added here too, or a change in it alone writes no lines.
auto ActivityFields(const AudioActivitySnapshot& s) {
  return std::tie(s.datagramsIn, s.datagramsOut, s.badLength, s.unknownClient, s.notConnected, s.otherSender,
                  s.queueFull, s.poolEmpty, s.crcErrors, s.sendWouldBlock, s.sendFailed, s.sendBacklogFrames, s.encodedFrames, s.sharedFrames, s.receiveRingDrops,
                  s.sendRingDrops, s.underruns, s.packetsLost, s.beforeFirstPacket, s.lateCycles, s.skippedCycles, s.clippedSamples,
                  s.largestLatenessMs, s.sendTicks, s.skippedSendTicks);
}

}  // namespace

bool AudioActivitySnapshot::SameActivityAs(const AudioActivitySnapshot& other) const {
  return ActivityFields(*this) == ActivityFields(other);
}

CAudioActivityReport::CAudioActivityReport() : CThread("Audio Activity Report") {}

// The body uses m_wake and the other members, so the thread has to end here, before they are
// destroyed; the base class's destructor would be too late.
CAudioActivityReport::~CAudioActivityReport() { Stop(); }

void CAudioActivityReport::Configure(const CAudioMixerThread* mixer, CClientSessionTable* sessions, int intervalMs) {
  m_mixer = mixer;
  m_sessions = sessions;
  // Zero or a negative interval falls back to kIntervalMs, 10000 ms.
  m_intervalMs = intervalMs > 0 ? intervalMs : kIntervalMs;
}

AudioActivitySnapshot CAudioActivityReport::Snapshot() const {
  AudioActivitySnapshot s;
  const AudioPathCounters& c = AudioPathStatistics();
  s.datagramsIn = Load(c.datagramsIn);
  s.datagramsOut = Load(c.datagramsOut);
  s.badLength = Load(c.badLength);
  s.unknownClient = Load(c.unknownClient);
  s.notConnected = Load(c.notConnected);
  s.otherSender = Load(c.otherSender);
  s.queueFull = Load(c.queueFull);
  s.poolEmpty = Load(c.poolEmpty);
  s.crcErrors = Load(c.crcErrors);
  s.beforeFirstPacket = Load(c.beforeFirstPacket);
  s.sendWouldBlock = Load(c.sendWouldBlock);
  s.sendFailed = Load(c.sendFailed);
  s.sendBacklogFrames = Load(c.sendBacklogFrames);
  s.encodedFrames = Load(c.encodedFrames);
  s.sharedFrames = Load(c.sharedFrames);
  if (m_sessions) {
    // The rings from the mixer's table, which a label's deletion empties
    // before it frees them.
    const CMixerClients& rings = m_sessions->MixerClients();
    // Must live for the whole walk, because the ring pointers taken below are used without any
    // other hold on them.
    const CMixerClients::CReading reading(rings);
    for (auto& slot : *m_sessions) {
      CClientSession* session = slot.load(std::memory_order_acquire);
      if (!session) continue;
      const int client = session->ClientIndex();
      // A session may have no ring in the table; its ring figures are then left out, while its
      // lost packets still count.
      if (const CPacketRingBuffer* ring = rings.ReceiveRing(client)) {
        // These sums cover the sessions present now, so they can also fall when one leaves; the
        // comparison looks for a difference, not for growth.
        s.receiveRingDrops += ring->GetDroppedCount();
        s.underruns += ring->GetUnderrunCount();
      }
      if (const CPacketRingBuffer* ring = rings.SendRing(client)) s.sendRingDrops += ring->GetDroppedCount();
      s.packetsLost += session->Audio().PacketsLost().load(std::memory_order_relaxed);
    }
  }
  // Without a mixer its figures stay zero, and the lines are written with those zeros.
  if (m_mixer) {
    const MixerCounters& m = m_mixer->Counters();
    s.cycles = Load(m.cycles);
    s.lateCycles = Load(m.lateCycles);
    s.skippedCycles = Load(m.skippedCycles);
    s.clippedSamples = Load(m.clippedSamples);
    s.largestLatenessMs = m.largestLatenessMs.load(std::memory_order_relaxed);
    s.sendTicks = Load(m_mixer->SendCounters().ticks);
    s.skippedSendTicks = Load(m_mixer->SendCounters().skippedTicks);
  }
  return s;
}

// The braces in ull{...} give %llu the exact type it needs, whatever uint64_t is on the platform,
// and refuse a narrowing. A text too long for its buffer is cut off by snprintf.
std::array<std::string, 4> CAudioActivityReport::FormatLines(const AudioActivitySnapshot& s) {
  using ull = unsigned long long;
  // Each line stays within an activity line's 250 characters.
  char path[kActivityLineChars], buffers[kActivityLineChars], mixer[kActivityLineChars], send[kActivityLineChars];
  std::snprintf(path, sizeof path,
                "Audio path: %llu datagrams in, %llu out; dropped: %llu bad length, %llu unknown client, %llu not "
                "connected, %llu other sender, %llu queue full, %llu CRC, %llu send full, %llu send error",
                ull{s.datagramsIn}, ull{s.datagramsOut}, ull{s.badLength}, ull{s.unknownClient}, ull{s.notConnected},
                ull{s.otherSender}, ull{s.queueFull}, ull{s.crcErrors}, ull{s.sendWouldBlock}, ull{s.sendFailed});
  std::snprintf(buffers, sizeof buffers,
                "Audio buffers: %llu waits for a receive buffer; rings: %llu receive full, %llu send full, %llu "
                "underruns; %llu packets lost, %llu before a first packet",
                ull{s.poolEmpty}, ull{s.receiveRingDrops}, ull{s.sendRingDrops}, ull{s.underruns}, ull{s.packetsLost},
                ull{s.beforeFirstPacket});
  std::snprintf(mixer, sizeof mixer,
                "Audio mixer: %llu cycles, %llu late (largest %u ms), %llu skipped, %llu samples clipped",
                ull{s.cycles}, ull{s.lateCycles}, s.largestLatenessMs, ull{s.skippedCycles}, ull{s.clippedSamples});
  std::snprintf(send, sizeof send,
                "Audio send: %llu ticks, %llu skipped; %llu frames dropped from a late backlog; %llu frames encoded, %llu "
                "shared",
                ull{s.sendTicks}, ull{s.skippedSendTicks}, ull{s.sendBacklogFrames}, ull{s.encodedFrames}, ull{s.sharedFrames});
  // The strings copy the local buffers, so nothing returned points into this call's stack.
  return {path, buffers, mixer, send};
}

void CAudioActivityReport::Thread() {
  m_wake.Clear();  // a stop of an earlier run
  // The starting point for comparison: totals reached before the thread began cause no lines by
  // themselves.
  AudioActivitySnapshot last = Snapshot();
  while (!IsStopRequested()) {
    // With -1 there is no socket to wait for: this is a sleep of m_intervalMs which
    // OnStopRequested cuts short through m_wake. The stop flag is looked at again right after, so
    // a stop writes no last report.
    WaitForSocket(-1, SocketInterest::Input, &m_wake, nullptr, m_intervalMs);
    if (IsStopRequested()) break;
    const AudioActivitySnapshot now = Snapshot();
    if (now.SameActivityAs(last)) continue;
    // Passed through "%s" so that the finished text is not read as a format.
    for (const std::string& line : FormatLines(now)) LogActivity("%s", line.c_str());
    last = now;
  }
}

}  // namespace orun
