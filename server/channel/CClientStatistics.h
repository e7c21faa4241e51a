#pragma once
// The live statistics of every client: one 80-byte record per client index
// (ClientStatisticsRecord), the answer's 12-byte head and the two
// lost-packet baselines a reset takes so the stored lost counts start again
// from 0.
//
// Threads: every field has one writer (the connection thread: connect,
// disconnect, login figures, status reports; the receive processor: underruns,
// deviation, receive fill, drops, jitter; the send thread: send fill; the
// mixer: clip count). Fields are atomics of their own width, so readers (the
// administration code) take no lock; a copied record may mix two updates.
// ResetAll/Reset come from the administration request and may race with a
// writer of the same record: the next write wins, as each field is whole.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/records/ClientStatisticsRecord.h"

namespace orun {

struct StatusReportPayload;


class CClientStatistics {
 public:
  static constexpr int kClients = 1000;
  static constexpr std::uint8_t kConnected = 0x01;

  CClientStatistics();
  ~CClientStatistics();
  CClientStatistics(const CClientStatistics&) = delete;
  CClientStatistics& operator=(const CClientStatistics&) = delete;

  // All records and both baselines to 0 (program load, every server start).
  void ResetAllStatistics();

  // Connection thread. A connect after a disconnect adds the time since then
  // to the cumulative disconnected time; a first connect adds nothing.
  void RecordClientConnect(int index, std::int64_t nowSeconds);
  // Clears the connected flag and the per-connection figures and baselines;
  // counts one disconnect.
  void RecordClientDisconnect(int index, std::int64_t timeSeconds);
  void SetClientIdentity(int index, std::uint32_t addressNet, std::uint32_t packedVersion);
  // A status report, already filled out to its 24-byte form.
  void SetStatusReport(int index, const StatusReportPayload& report);
  void SetClientReportedPackets(int index, std::uint32_t received, std::uint32_t lost);
  void SetServerPacketCounts(int index, std::uint32_t received, std::uint32_t lost);
  // A SIP client's RTP payload bytes of its registration (it has no status reports).
  void SetPayloadBytes(int index, std::uint32_t received, std::uint32_t sent);

  // Receive processor.
  void SetReceiveFigures(int index, std::uint16_t underruns, std::uint16_t peakDeviationMs,
                         std::uint16_t jitterBufferMs);
  void SetReceiveFill(int index, int blocks);
  void SetDroppedFrames(int index, std::uint16_t frames);
  // Send thread.
  void SetSendFill(int index, int blocks);
  // Mixer: adds clipped samples of the client's mix (the byte wraps).
  void AddClippedSamples(int index, unsigned samples);

  // Administration: the baselines take the raw lost counts and the counters
  // start again; flags, times, processor bytes, address, version and battery stay.
  void ResetAll();
  void Reset(int index);

  [[nodiscard]] bool Copy(int index, ClientStatisticsRecord& out) const;
  ClientStatisticsHead Head() const;
  void SetAdministrationTime(std::int64_t time);

 private:
  struct Slot;
  Slot* At(int index);
  const Slot* At(int index) const;
  void ClearCounters(Slot& slot);

  std::atomic<std::int64_t> m_administrationTime{0};
  std::unique_ptr<Slot[]> m_slots;
  std::array<std::atomic<std::uint32_t>, kClients> m_serverBaseline{};
  std::array<std::atomic<std::uint32_t>, kClients> m_clientBaseline{};
};

// The process's store.
CClientStatistics& ProcessClientStatistics();

}  // namespace orun
