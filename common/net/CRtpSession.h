#pragma once
// A thin RTP/RTCP session for one call: RTP on the port base, RTCP on the
// port above, one destination, our own SSRC, sequence and timestamp. Sends are
// explicit (one call, one packet); a receive step hands out every datagram
// already queued, with its source, after checking it; a report goes out about
// every 5 s and a BYE at close.
//
// Latching: the first valid packet's source becomes the destination (it may
// replace one taken from the session description); after that, packets from
// any other source are dropped and counted. Nothing is allocated or traced
// per packet: failures and drops are counted in Counters().
//
// Threads: a session belongs to the one thread that opened it; every call,
// the destructor included, is made from that thread.
#include <cstdint>

#include "common/net/CIpSocket2.h"
#include "common/net/DatagramReceive.h"
#include "common/net/RtpPacket.h"
#include "common/net/RtpReceptionStatistics.h"

namespace orun {

// Largest RTP or RTCP datagram we send, header included.
inline constexpr int kRtpMaxPacketBytes = 1400;
inline constexpr int kRtpSocketBufferBytes = 32768;
inline constexpr std::uint64_t kRtcpIntervalMs = 5000;

struct RtpSessionCounters {
  std::uint64_t packetsSent = 0;
  std::uint64_t payloadBytesSent = 0;
  std::uint64_t sendErrors = 0;
  std::uint64_t packetsReceived = 0;  // valid, from the latched source
  std::uint64_t invalidPackets = 0;   // failed the checks (RTP or RTCP), or cut
  std::uint64_t foreignPackets = 0;   // valid, from another source
  std::uint64_t reportsSent = 0;
  std::uint64_t reportsReceived = 0;
};

struct ReceivedRtpPacket {
  RtpPacketView packet;
  IpAddressRecord from;
  // The session's first packet: its source is now the destination.
  // previousDestination is what it replaced (isInet false: none).
  bool firstPacket = false;
  IpAddressRecord previousDestination;
};

class CRtpSession {
 public:
  CRtpSession();
  ~CRtpSession();
  CRtpSession(const CRtpSession&) = delete;
  CRtpSession& operator=(const CRtpSession&) = delete;

  // Binds RTP to localAddressHost:portBase and RTCP to portBase + 1 (host
  // order; address 0 for every interface). clockRateHz is the timestamp unit
  // of sent packets. False with ErrorText() on failure; nothing stays open.
  [[nodiscard]] bool Open(std::uint32_t localAddressHost, std::uint16_t portBase, std::uint32_t clockRateHz);
  // Sends a BYE (when the session has a destination) and closes both sockets.
  void Close();
  bool IsOpen() const { return m_rtpFd >= 0; }
  const char* ErrorText() const { return m_errorText; }

  void SetDefaultPayloadType(std::uint8_t payloadType) { m_defaultPayloadType = payloadType & 0x7F; }
  void SetDefaultMark(bool marker) { m_defaultMarker = marker; }
  void SetDefaultTimestampIncrement(std::uint32_t increment) { m_defaultIncrement = increment; }

  // RTCP goes to the destination's port + 1.
  void SetDestination(const IpAddressRecord& rtpDestination);
  void ClearDestination();
  bool HasDestination() const { return m_destination.isInet; }
  const IpAddressRecord& Destination() const { return m_destination; }

  // Sends one packet to the destination (none: nothing goes out), then
  // advances the timestamp by the increment and the sequence by one. False
  // when the payload does not fit a packet or the socket refused it.
  [[nodiscard]] bool SendPacket(const std::uint8_t* payload, int length);
  [[nodiscard]] bool SendPacket(const std::uint8_t* payload, int length, std::uint8_t payloadType, bool marker,
                                std::uint32_t timestampIncrement);
  // Advances the timestamp only, as for a frame not sent.
  void IncrementTimestamp(std::uint32_t increment) { m_timestamp += increment; }
  void IncrementTimestampDefault() { m_timestamp += m_defaultIncrement; }

  // The next valid packet waiting on the RTP socket; false when none is left
  // of what one read took (a read that filled every slot is followed by
  // another), so a step that calls it until false makes one system call
  // when packets came. The packet's bytes stay valid until the next call.
  [[nodiscard]] bool ReceiveNext(ReceivedRtpPacket* out);
  // True when an invalid datagram arrived since the last call (read and clear).
  [[nodiscard]] bool TakeInvalidPacketSeen();

  // Reads what waits on the RTCP socket and sends a report when due. The
  // caller waits on RtpHandle(), RtcpHandle() and NextReportDueMs().
  void ServiceRtcp(std::uint64_t nowMs);
  std::uint64_t NextReportDueMs() const { return m_nextReportMs; }
  int RtpHandle() const { return m_rtpFd; }
  int RtcpHandle() const { return m_rtcpFd; }

  std::uint32_t Ssrc() const { return m_ssrc; }
  std::uint16_t NextSequence() const { return m_sequence; }
  std::uint32_t NextTimestamp() const { return m_timestamp; }
  const RtpSessionCounters& Counters() const { return m_counters; }

 private:
  static constexpr int kReceiveSlots = 16;
  static constexpr int kReceiveSlotBytes = 1500;  // an Ethernet frame's payload; more is cut and invalid
  static constexpr int kRtcpPacketBytes = 256;

  bool OpenSocket(std::uint32_t addressHost, std::uint16_t port, int* fd);
  bool FillBurst();
  void ReceiveRtcp();
  // Report, SDES CNAME and, for a BYE, the BYE: one compound packet.
  void SendReport(bool bye);
  void Fail(const char* what, int errorNumber);

  int m_rtpFd = -1;
  int m_rtcpFd = -1;
  std::uint32_t m_clockRateHz = 8000;
  std::uint32_t m_ssrc = 0;
  std::uint16_t m_sequence = 0;
  std::uint32_t m_timestamp = 0;
  std::uint8_t m_defaultPayloadType = 0;
  bool m_defaultMarker = false;
  std::uint32_t m_defaultIncrement = 0;
  IpAddressRecord m_destination;
  IpAddressRecord m_source;  // latched: the first valid packet's sender
  bool m_invalidSeen = false;
  bool m_sentSinceReport = false;
  std::uint64_t m_nextReportMs = 0;
  bool m_reportClockStarted = false;
  RtpReceptionStatistics m_reception;
  RtpSessionCounters m_counters;
  char m_cname[32] = {};
  char m_errorText[96] = {};

  ReceivedDatagram m_slots[kReceiveSlots];
  int m_burstCount = 0;
  int m_burstIndex = 0;
  std::uint32_t m_burstArrival = 0;  // in timestamp units, for the jitter
  std::uint8_t m_receiveBuffers[kReceiveSlots][kReceiveSlotBytes];
  std::uint8_t m_sendBuffer[kRtpMaxPacketBytes];
};

}  // namespace orun
