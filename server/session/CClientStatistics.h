#pragma once
// The live statistics of every client: one 80-byte record per client index
// (the administration statistics messages carry it as it is), a 12-byte head
// whose bytes 4-11 hold a time kept for the administration code, and the two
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

namespace orun {

struct StatusReportPayload;

#pragma pack(push, 1)
// The record as it is copied out; the stored form is ClientStatisticsSlot.
struct ClientStatisticsRecord {
  std::uint8_t flags;  // bit 0: connected
  std::uint8_t processorLoad;  // 255: not reported
  std::uint8_t secondProcessorLoad;  // 255: not reported
  std::uint8_t clippedSamples;  // wraps
  std::int64_t lastChangeSeconds;  // last connect or disconnect, seconds since 1970
  std::uint32_t disconnectCount;
  std::uint64_t disconnectedSeconds;  // cumulative
  std::uint32_t serverPacketsReceived;
  std::uint32_t serverPacketsLost;  // less the server baseline
  std::uint32_t clientPacketsReceived;
  std::uint32_t clientPacketsLost;  // less the client baseline
  std::uint32_t clientBytesReceived;
  std::uint32_t clientBytesSent;
  std::uint16_t receiveUnderruns;
  std::uint16_t peakArrivalDeviationMs;  // of the last second
  std::uint8_t receiveFillBlocks;  // 1 ms blocks, at most 255
  std::uint8_t sendFillBlocks;  // at most 255
  std::uint16_t droppedFrames;  // for rate stabilisation
  std::uint32_t addressNet;  // IPv4, network order
  std::uint32_t packedVersion;
  std::uint16_t jitterBufferMs;  // the server's
  std::uint16_t clientPeakDeviationMs;  // 0xFFFF: not reported
  std::uint16_t clientJitterBufferMs;
  std::uint8_t batteryLevel;  // 255: none
  std::uint8_t batteryState;  // 255: none
  std::uint8_t spare[8];
};

struct ClientStatisticsHead {
  std::uint32_t spare;
  std::int64_t administrationTime;
};
#pragma pack(pop)

static_assert(sizeof(ClientStatisticsRecord) == 80);
static_assert(offsetof(ClientStatisticsRecord, lastChangeSeconds) == 4);
static_assert(offsetof(ClientStatisticsRecord, disconnectCount) == 12);
static_assert(offsetof(ClientStatisticsRecord, disconnectedSeconds) == 16);
static_assert(offsetof(ClientStatisticsRecord, serverPacketsReceived) == 24);
static_assert(offsetof(ClientStatisticsRecord, clientPacketsReceived) == 32);
static_assert(offsetof(ClientStatisticsRecord, clientBytesSent) == 44);
static_assert(offsetof(ClientStatisticsRecord, receiveUnderruns) == 48);
static_assert(offsetof(ClientStatisticsRecord, receiveFillBlocks) == 52);
static_assert(offsetof(ClientStatisticsRecord, droppedFrames) == 54);
static_assert(offsetof(ClientStatisticsRecord, addressNet) == 56);
static_assert(offsetof(ClientStatisticsRecord, packedVersion) == 60);
static_assert(offsetof(ClientStatisticsRecord, jitterBufferMs) == 64);
static_assert(offsetof(ClientStatisticsRecord, clientJitterBufferMs) == 68);
static_assert(offsetof(ClientStatisticsRecord, batteryLevel) == 70);
static_assert(offsetof(ClientStatisticsRecord, spare) == 72);
static_assert(sizeof(ClientStatisticsHead) == 12);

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
