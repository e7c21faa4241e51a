/*
 * Holds the live figures of 1000 client indexes in an array of atomics that the setters write and
 * Copy turns into the wire record. A setter that takes an index resolves it through At and quietly
 * drops one outside 0..999. Lost-packet counts arrive as raw running totals and are stored less a
 * baseline kept beside the slots. Reset moves that baseline up, so the stored count starts again
 * from 0 while the raw one runs on. Connect and disconnect share the time of the last change, from
 * which the time spent away is summed.
 */
#include "server/channel/CClientStatistics.h"

#include <algorithm>
#include <cstring>

#include "common/net/ClientServerMessages.h"

namespace orun {

// Each field is an atomic of its own width so one writer and lock-free
// readers never tear a value; Copy() packs them into the wire record.
struct CClientStatistics::Slot {
  // Clipped samples share the byte-wide group, so their count wraps at 256, while the fill fields
  // further down are saturated before they are stored.
  std::atomic<std::uint8_t> flags{0}, processorLoad{0}, secondProcessorLoad{0}, clippedSamples{0};
  // Time of the latest connect or disconnect, whichever came last; RecordClientConnect measures an
  // absence from it.
  std::atomic<std::int64_t> lastChangeSeconds{0};
  std::atomic<std::uint32_t> disconnectCount{0};
  std::atomic<std::uint64_t> disconnectedSeconds{0};
  // Both lost counts are held with their baseline already taken off; Reset relies on that to work
  // back to the raw value.
  std::atomic<std::uint32_t> serverPacketsReceived{0}, serverPacketsLost{0}, clientPacketsReceived{0},
      clientPacketsLost{0}, clientBytesReceived{0}, clientBytesSent{0};
  std::atomic<std::uint16_t> receiveUnderruns{0}, peakArrivalDeviationMs{0};
  std::atomic<std::uint8_t> receiveFillBlocks{0}, sendFillBlocks{0};
  std::atomic<std::uint16_t> droppedFrames{0};
  std::atomic<std::uint32_t> addressNet{0}, packedVersion{0};
  // The first of these comes from SetReceiveFigures, the two client fields from the client's own
  // status report.
  std::atomic<std::uint16_t> jitterBufferMs{0}, clientPeakDeviationMs{0}, clientJitterBufferMs{0};
  std::atomic<std::uint8_t> batteryLevel{0}, batteryState{0};
};

namespace {
// Relaxed order is enough because no field announces another: a reader needs each value whole, not
// the values in step.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Clamps before narrowing: 300 is stored as 255 and -5 as 0, where a bare cast would turn 300 into
// 44.
std::uint8_t Saturated8(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// A raw lost count less its baseline; a count below the baseline (counters
// restarted by the peer) reads 0 rather than wrapping to billions.
std::uint32_t LessBaseline(std::uint32_t raw, std::uint32_t baseline) { return raw >= baseline ? raw - baseline : 0; }
}  // namespace

// Constructor and destructor are defined here because Slot is complete only in this file, and the
// unique_ptr needs its full type to create and delete the array.
CClientStatistics::CClientStatistics() : m_slots(std::make_unique<Slot[]>(kClients)) {}
CClientStatistics::~CClientStatistics() = default;

// The one range check for slots and baselines alike: callers index the baseline arrays only after
// this has returned a slot, so a new method must keep that order.
CClientStatistics::Slot* CClientStatistics::At(int index) {
  return index >= 0 && index < kClients ? &m_slots[static_cast<std::size_t>(index)] : nullptr;
}
const CClientStatistics::Slot* CClientStatistics::At(int index) const {
  return index >= 0 && index < kClients ? &m_slots[static_cast<std::size_t>(index)] : nullptr;
}

// Goes further than ResetAll: flags, identity, battery and times are wiped too, and the baselines
// go to 0 instead of taking over the lost counts.
void CClientStatistics::ResetAllStatistics() {
  for (int i = 0; i < kClients; ++i) {
    Slot& s = m_slots[static_cast<std::size_t>(i)];
    s.flags.store(0, kRelaxed);
    s.processorLoad.store(0, kRelaxed);
    s.secondProcessorLoad.store(0, kRelaxed);
    s.lastChangeSeconds.store(0, kRelaxed);
    s.addressNet.store(0, kRelaxed);
    s.packedVersion.store(0, kRelaxed);
    s.batteryLevel.store(0, kRelaxed);
    s.batteryState.store(0, kRelaxed);
    // Cleared by hand, since ClearCounters does not touch this field.
    s.clientPeakDeviationMs.store(0, kRelaxed);
    s.disconnectCount.store(0, kRelaxed);
    s.disconnectedSeconds.store(0, kRelaxed);
    ClearCounters(s);
    m_serverBaseline[static_cast<std::size_t>(i)].store(0, kRelaxed);
    m_clientBaseline[static_cast<std::size_t>(i)].store(0, kRelaxed);
  }
}

// The figures of one connection: packet and byte counts, underruns,
// deviation, fills, drops, clip count and both jitter fields.
void CClientStatistics::ClearCounters(Slot& s) {
  // One loop for each width: the pointers in a braced list must have the same type, so a new
  // counter belongs in the list of its own width.
  for (auto* field : {&s.serverPacketsReceived, &s.serverPacketsLost, &s.clientPacketsReceived, &s.clientPacketsLost,
                      &s.clientBytesReceived, &s.clientBytesSent})
    field->store(0, kRelaxed);
  for (auto* field : {&s.receiveUnderruns, &s.peakArrivalDeviationMs, &s.droppedFrames, &s.jitterBufferMs,
                      &s.clientJitterBufferMs})
    field->store(0, kRelaxed);
  for (auto* field : {&s.receiveFillBlocks, &s.sendFillBlocks, &s.clippedSamples}) field->store(0, kRelaxed);
}

void CClientStatistics::RecordClientConnect(int index, std::int64_t nowSeconds) {
  Slot* s = At(index);
  if (!s) return;
  // Without this test a first connect would measure from a last change of 0 and add the whole
  // clock value as time away.
  if (s->disconnectCount.load(kRelaxed) != 0) {
    const std::int64_t away = nowSeconds - s->lastChangeSeconds.load(kRelaxed);
    // A client that left at 1000 and returns at 1060 adds 60. If the clock was set back meanwhile,
    // the difference is negative and is skipped, as the cast would make it a huge unsigned number.
    if (away > 0) s->disconnectedSeconds.fetch_add(static_cast<std::uint64_t>(away), kRelaxed);
  }
  s->flags.fetch_or(kConnected, kRelaxed);
  s->lastChangeSeconds.store(nowSeconds, kRelaxed);
}

void CClientStatistics::RecordClientDisconnect(int index, std::int64_t timeSeconds) {
  Slot* s = At(index);
  if (!s) return;
  // Only the connected bit is cleared; other flag bits stay as they are.
  s->flags.fetch_and(static_cast<std::uint8_t>(~kConnected), kRelaxed);
  s->lastChangeSeconds.store(timeSeconds, kRelaxed);
  s->disconnectCount.fetch_add(1, kRelaxed);
  ClearCounters(*s);
  // The baselines belong to the connection that has ended. Left in place, they would be subtracted
  // from the next connection's lost counts and hide its first losses.
  m_serverBaseline[static_cast<std::size_t>(index)].store(0, kRelaxed);
  m_clientBaseline[static_cast<std::size_t>(index)].store(0, kRelaxed);
}

void CClientStatistics::SetClientIdentity(int index, std::uint32_t addressNet, std::uint32_t packedVersion) {
  Slot* s = At(index);
  if (!s) return;
  s->addressNet.store(addressNet, kRelaxed);
  s->packedVersion.store(packedVersion, kRelaxed);
}

void CClientStatistics::SetStatusReport(int index, const StatusReportPayload& report) {
  Slot* s = At(index);
  if (!s) return;
  s->processorLoad.store(report.systemLoadPercent, kRelaxed);
  s->secondProcessorLoad.store(report.processLoadPercent, kRelaxed);
  // Goes through the setter and not straight to the fields, so that the client's baseline comes
  // off the lost count; a raw store here would undo an earlier Reset.
  SetClientReportedPackets(index, report.packetsReceived, report.packetsLost);
  s->clientBytesReceived.store(report.bytesReceived, kRelaxed);
  s->clientBytesSent.store(report.bytesSent, kRelaxed);
  s->clientPeakDeviationMs.store(report.peakArrivalDeviationMs, kRelaxed);
  s->clientJitterBufferMs.store(report.jitterBufferMs, kRelaxed);
  s->batteryLevel.store(report.batteryLevel, kRelaxed);
  s->batteryState.store(report.batteryState, kRelaxed);
}

void CClientStatistics::SetClientReportedPackets(int index, std::uint32_t received, std::uint32_t lost) {
  Slot* s = At(index);
  if (!s) return;
  s->clientPacketsReceived.store(received, kRelaxed);
  s->clientPacketsLost.store(LessBaseline(lost, m_clientBaseline[static_cast<std::size_t>(index)].load(kRelaxed)),
                             kRelaxed);
}

// Received is stored as given; only lost has a baseline. With a baseline of 100, a raw lost count
// of 130 is stored as 30.
void CClientStatistics::SetServerPacketCounts(int index, std::uint32_t received, std::uint32_t lost) {
  Slot* s = At(index);
  if (!s) return;
  s->serverPacketsReceived.store(received, kRelaxed);
  s->serverPacketsLost.store(LessBaseline(lost, m_serverBaseline[static_cast<std::size_t>(index)].load(kRelaxed)),
                             kRelaxed);
}

void CClientStatistics::SetReceiveFigures(int index, std::uint16_t underruns, std::uint16_t peakDeviationMs,
                                          std::uint16_t jitterBufferMs) {
  Slot* s = At(index);
  if (!s) return;
  s->receiveUnderruns.store(underruns, kRelaxed);
  s->peakArrivalDeviationMs.store(peakDeviationMs, kRelaxed);
  s->jitterBufferMs.store(jitterBufferMs, kRelaxed);
}

// Writes the same two fields as a status report does, so for one client the latest of the two
// calls counts.
void CClientStatistics::SetPayloadBytes(int index, std::uint32_t received, std::uint32_t sent) {
  Slot* s = At(index);
  if (!s) return;
  s->clientBytesReceived.store(received, kRelaxed);
  s->clientBytesSent.store(sent, kRelaxed);
}

void CClientStatistics::SetReceiveFill(int index, int blocks) {
  if (Slot* s = At(index)) s->receiveFillBlocks.store(Saturated8(blocks), kRelaxed);
}

void CClientStatistics::SetDroppedFrames(int index, std::uint16_t frames) {
  if (Slot* s = At(index)) s->droppedFrames.store(frames, kRelaxed);
}

void CClientStatistics::SetSendFill(int index, int blocks) {
  if (Slot* s = At(index)) s->sendFillBlocks.store(Saturated8(blocks), kRelaxed);
}

// Only the low byte of samples is added, and the sum wraps as well: 250 plus 10 reads 4.
void CClientStatistics::AddClippedSamples(int index, unsigned samples) {
  if (Slot* s = At(index)) s->clippedSamples.fetch_add(static_cast<std::uint8_t>(samples), kRelaxed);
}

// With a raw lost count of 100 the baseline becomes 100 and the field 0; a later raw 130 shows 30,
// and a second Reset brings the baseline to 130. Repeating it at once adds 0 and changes nothing.
void CClientStatistics::Reset(int index) {
  Slot* s = At(index);
  if (!s) return;
  const auto i = static_cast<std::size_t>(index);
  // The raw count is the stored one plus the baseline it was taken less.
  m_serverBaseline[i].fetch_add(s->serverPacketsLost.load(kRelaxed), kRelaxed);
  // Both additions must come before ClearCounters, which zeroes the stored lost counts they read.
  m_clientBaseline[i].fetch_add(s->clientPacketsLost.load(kRelaxed), kRelaxed);
  s->disconnectCount.store(0, kRelaxed);
  s->disconnectedSeconds.store(0, kRelaxed);
  ClearCounters(*s);
}

// Clients are reset one after the other, so a reader may meet some already cleared and others not
// yet.
void CClientStatistics::ResetAll() {
  for (int i = 0; i < kClients; ++i) Reset(i);
}

// The record is built in a local and copied out whole at the end; for an index out of range out is
// left untouched and the result is false.
bool CClientStatistics::Copy(int index, ClientStatisticsRecord& out) const {
  const Slot* s = At(index);
  if (!s) return false;
  ClientStatisticsRecord r{};
  r.flags = s->flags.load(kRelaxed);
  r.processorLoad = s->processorLoad.load(kRelaxed);
  r.secondProcessorLoad = s->secondProcessorLoad.load(kRelaxed);
  r.clippedSamples = s->clippedSamples.load(kRelaxed);
  r.lastChangeSeconds = s->lastChangeSeconds.load(kRelaxed);
  r.disconnectCount = s->disconnectCount.load(kRelaxed);
  r.disconnectedSeconds = s->disconnectedSeconds.load(kRelaxed);
  r.serverPacketsReceived = s->serverPacketsReceived.load(kRelaxed);
  r.serverPacketsLost = s->serverPacketsLost.load(kRelaxed);
  r.clientPacketsReceived = s->clientPacketsReceived.load(kRelaxed);
  r.clientPacketsLost = s->clientPacketsLost.load(kRelaxed);
  r.clientBytesReceived = s->clientBytesReceived.load(kRelaxed);
  r.clientBytesSent = s->clientBytesSent.load(kRelaxed);
  r.receiveUnderruns = s->receiveUnderruns.load(kRelaxed);
  r.peakArrivalDeviationMs = s->peakArrivalDeviationMs.load(kRelaxed);
  r.receiveFillBlocks = s->receiveFillBlocks.load(kRelaxed);
  r.sendFillBlocks = s->sendFillBlocks.load(kRelaxed);
  r.droppedFrames = s->droppedFrames.load(kRelaxed);
  r.addressNet = s->addressNet.load(kRelaxed);
  r.packedVersion = s->packedVersion.load(kRelaxed);
  r.jitterBufferMs = s->jitterBufferMs.load(kRelaxed);
  r.clientPeakDeviationMs = s->clientPeakDeviationMs.load(kRelaxed);
  r.clientJitterBufferMs = s->clientJitterBufferMs.load(kRelaxed);
  r.batteryLevel = s->batteryLevel.load(kRelaxed);
  r.batteryState = s->batteryState.load(kRelaxed);
  std::memcpy(&out, &r, sizeof r);
  return true;
}

// Head fields other than the administration time stay zero from the initialisation.
ClientStatisticsHead CClientStatistics::Head() const {
  ClientStatisticsHead head{};
  head.administrationTime = m_administrationTime.load(kRelaxed);
  return head;
}

void CClientStatistics::SetAdministrationTime(std::int64_t time) { m_administrationTime.store(time, kRelaxed); }

// Built on the first call; the language makes that first construction safe when several threads
// arrive together.
CClientStatistics& ProcessClientStatistics() {
  static CClientStatistics statistics;
  return statistics;
}

}  // namespace orun
