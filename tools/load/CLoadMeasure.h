#pragma once
// What the load harness measures while the load is steady: marker
// latencies (datagram in to mixed datagram out), markers lost (sent in the
// stretch, times their listeners, less those heard), the status reports
// sent in the stretch and the time each took to its answer, and the
// stations' fates. The send time of each marker is
// kept per talker in a ring of kSendWindow frames. A listener hears a
// marker in every 5 ms block of its frame, and a mixed frame may hold the
// same marker twice: each listener counts each talker's marker once, the
// first time it hears it; what it hears again is counted apart. More
// markers heard than sent is a miscount, and the run is then void.
//
// Threads: one per shard of the harness; each shard measures its own
// stations (whole groups, so every marker is sent and heard on the same
// thread). Once the shards have ended, the harness adds them up with Merge.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tools/load/CLatencyHistogram.h"
#include "tools/load/MarkerFrame.h"

namespace orun {

class CLoadMeasure {
 public:
  static constexpr std::size_t kSendWindow = 1024;  // 5.12 s of 5 ms frames

  // Measures the stations firstStation .. firstStation + stations - 1.
  CLoadMeasure(int firstStation, int stations)
      : m_first(firstStation),
        m_sent(static_cast<std::size_t>(stations)),
        m_lastHeard(static_cast<std::size_t>(stations)),
        m_lastSent(static_cast<std::size_t>(stations)) {}

  // The loop's time of the event being handled.
  void SetNow(std::uint64_t ns) { m_now = ns; }
  std::uint64_t Now() const { return m_now; }

  // The measured stretch: markers sent from Begin to EndSending count; the
  // loop goes on a little so the last of them can still be heard, then Finish.
  void Begin(std::uint64_t nowNs) {
    m_active = true;
    m_from = nowNs;
    m_until = UINT64_MAX;
    m_latency = {};
    m_status = {};
    m_statusSent = 0;
    m_expected = 0;
    m_garbled = 0;
    m_repeated = 0;
    m_skippedFrames = 0;
  }
  void EndSending(std::uint64_t nowNs) { m_until = nowNs; }
  void Finish() { m_active = false; }

  // A talker sent a marker that `listeners` stations should hear.
  void Sent(int talker, std::uint16_t marker, std::uint64_t nowNs, int listeners) {
    if (!Measures(talker)) return;
    Slot& slot = m_sent[static_cast<std::size_t>(talker - m_first)][marker % kSendWindow];
    slot.marker = marker;
    slot.ns = nowNs;
    m_lastSent[static_cast<std::size_t>(talker - m_first)] = marker;
    if (m_active && InStretch(nowNs)) m_expected += static_cast<std::uint64_t>(listeners);
  }
  // The listener heard the talker's marker; a repeat is counted apart.
  void Heard(int listener, int talker, std::uint16_t marker, std::uint64_t nowNs) {
    if (!Measures(listener) || !Measures(talker)) return;
    if (!TakeNewer(listener, talker, marker)) {
      if (m_active) ++m_repeated;
      return;
    }
    Time(talker, marker, nowNs);
  }
  // The listener heard a tone burst of the talker (MarkerTone.h): it is
  // taken for the talker's latest burst sent by then, and each burst counts
  // once per listener, however many blocks it was heard in.
  void HeardTone(int listener, int talker, std::uint64_t nowNs) {
    if (!Measures(listener) || !Measures(talker)) return;
    const auto& sent = m_sent[static_cast<std::size_t>(talker - m_first)];
    std::uint16_t marker = m_lastSent[static_cast<std::size_t>(talker - m_first)];
    // Sent after the datagram arrived (the harness reads late): the one before.
    if (marker != 0 && sent[marker % kSendWindow].ns > nowNs)
      marker = static_cast<std::uint16_t>(marker > 1 ? marker - 1 : kMaxMarker);
    const Slot& slot = sent[marker % kSendWindow];
    if (marker == 0 || slot.marker != marker || slot.ns > nowNs || !TakeNewer(listener, talker, marker)) return;
    Time(talker, marker, nowNs);
  }
  void Garbled(std::uint32_t count) { if (m_active) m_garbled += count; }
  // A status report went out; its answer is timed only when it was sent in the stretch.
  void StatusSent(std::uint64_t sentNs) {
    if (m_active && InStretch(sentNs)) ++m_statusSent;
  }
  void StatusAnswered(std::uint64_t sentNs, std::uint64_t answeredNs) {
    if (m_active && InStretch(sentNs) && answeredNs >= sentNs) m_status.Add(answeredNs - sentNs);
  }
  void Dropped() { ++m_dropped; }
  // The longest a control link went without a byte from Crossbar (dated by
  // the kernel's receive stamps, so the harness's own lateness in reading
  // does not add to it), and the longest the harness's loop went between
  // two wake-ups (its ticks come every millisecond): the whole run, login
  // included. Crossbar sends a keep-alive after 1,250 ms of silence.
  void CrossbarSilence(std::uint64_t ns, int station) {
    if (ns <= m_crossbarSilenceNs) return;
    m_crossbarSilenceNs = ns;
    m_silentStation = station;
  }
  void HarnessStall(std::uint64_t ns) { m_harnessStallNs = std::max(m_harnessStallNs, ns); }
  // The loop was so late that a station left these frames out.
  void SkippedFrames(std::uint64_t count) {
    if (m_active) m_skippedFrames += count;
  }
  void Proven() { ++m_proven; }
  // A station speaks and listens with tone markers.
  void UsesTones() { ++m_toneStations; }
  // Adds another shard's figures (not its send times): the latencies of both
  // in one histogram, so the percentiles are those of every marker.
  void Merge(const CLoadMeasure& other) {
    m_latency.Merge(other.m_latency);
    m_status.Merge(other.m_status);
    m_statusSent += other.m_statusSent;
    m_expected += other.m_expected;
    m_garbled += other.m_garbled;
    m_repeated += other.m_repeated;
    m_dropped += other.m_dropped;
    m_proven += other.m_proven;
    m_toneStations += other.m_toneStations;
    m_skippedFrames += other.m_skippedFrames;
    CrossbarSilence(other.m_crossbarSilenceNs, other.m_silentStation);
    HarnessStall(other.m_harnessStallNs);
  }

  const CLatencyHistogram& Latency() const { return m_latency; }
  // Answer times of the status reports sent in the stretch.
  const CLatencyHistogram& Status() const { return m_status; }
  std::uint64_t StatusSentCount() const { return m_statusSent; }
  // Markers sent in the stretch, once per listener that should hear them.
  std::uint64_t ExpectedCount() const { return m_expected; }
  std::uint64_t HeardCount() const { return m_latency.Count(); }
  // Heard more often than sent: the counting is wrong, and so is every figure.
  bool Impossible() const { return HeardCount() > m_expected; }
  std::uint64_t LostCount() const { return Impossible() ? 0 : m_expected - HeardCount(); }
  std::uint64_t GarbledCount() const { return m_garbled; }
  std::uint64_t RepeatedCount() const { return m_repeated; }
  int DroppedCount() const { return m_dropped; }
  int ProvenCount() const { return m_proven; }
  int ToneStationCount() const { return m_toneStations; }
  std::uint64_t SkippedFrameCount() const { return m_skippedFrames; }
  std::uint64_t CrossbarSilenceNs() const { return m_crossbarSilenceNs; }
  int SilentStation() const { return m_silentStation; }  // -1: none heard twice
  std::uint64_t HarnessStallNs() const { return m_harnessStallNs; }

 private:
  struct Slot {
    std::uint16_t marker = 0;
    std::uint64_t ns = 0;
  };
  bool Measures(int talker) const {
    return talker >= m_first && static_cast<std::size_t>(talker - m_first) < m_sent.size();
  }
  // Markers count up (wrapping past kMaxMarker): one no newer than the last
  // this listener heard from this talker is a repeat. Talkers of one group
  // are at most kMarkerSlots consecutive stations.
  bool TakeNewer(int listener, int talker, std::uint16_t marker) {
    std::uint16_t& last = m_lastHeard[static_cast<std::size_t>(listener - m_first)]
                                     [static_cast<std::size_t>(talker % kMarkerSlots)];
    const int ahead = (marker + kMaxMarker - last) % kMaxMarker;
    if (last != 0 && (ahead == 0 || ahead > kMaxMarker / 2)) return false;
    last = marker;
    return true;
  }
  void Time(int talker, std::uint16_t marker, std::uint64_t nowNs) {
    if (!m_active) return;
    const Slot& slot = m_sent[static_cast<std::size_t>(talker - m_first)][marker % kSendWindow];
    if (slot.marker == marker && nowNs >= slot.ns && InStretch(slot.ns)) m_latency.Add(nowNs - slot.ns);
  }

  int m_first = 0;
  std::vector<std::array<Slot, kSendWindow>> m_sent;
  std::vector<std::array<std::uint16_t, kMarkerSlots>> m_lastHeard;  // per listener, by talker % kMarkerSlots; 0: none
  std::vector<std::uint16_t> m_lastSent;  // per talker; 0: none
  CLatencyHistogram m_latency;
  CLatencyHistogram m_status;
  bool InStretch(std::uint64_t ns) const { return ns >= m_from && ns < m_until; }

  std::uint64_t m_expected = 0;
  std::uint64_t m_statusSent = 0;
  std::uint64_t m_from = 0;
  std::uint64_t m_until = 0;
  std::uint64_t m_garbled = 0;
  std::uint64_t m_repeated = 0;
  std::uint64_t m_skippedFrames = 0;
  std::uint64_t m_crossbarSilenceNs = 0;
  int m_silentStation = -1;
  std::uint64_t m_harnessStallNs = 0;
  int m_dropped = 0;
  int m_proven = 0;
  int m_toneStations = 0;
  bool m_active = false;
  std::uint64_t m_now = 0;
};

}  // namespace orun
