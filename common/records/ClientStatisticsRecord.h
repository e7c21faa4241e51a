#pragma once
// The client statistics answer as the server writes it and the console reads
// it: a 12-byte head (the client count in the low 16 bits of its first word,
// then the server's time in seconds since 1970) and one 80-byte record per
// client index from 0.
#include <cstddef>
#include <cstdint>

namespace orun {

#pragma pack(push, 1)
// One client's record.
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
  std::uint32_t spare;  // the client count in its low 16 bits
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

}  // namespace orun
