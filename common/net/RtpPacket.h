#pragma once
// RTP fixed header (RFC 3550 section 5.1): reading with the validity checks a
// receiver makes before trusting any field, and writing our own header.
#include <cstdint>

namespace orun {

inline constexpr int kRtpHeaderBytes = 12;
inline constexpr int kRtpVersion = 2;

// A received packet's fields; payload points into the datagram it was read from.
struct RtpPacketView {
  bool marker = false;
  std::uint8_t payloadType = 0;
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t ssrc = 0;
  const std::uint8_t* payload = nullptr;
  int payloadBytes = 0;
};

// True when data holds a whole RTP packet: version 2, the CSRC list, the
// header extension and the padding all inside the datagram, and no RTCP
// sender or receiver report (payload types 72 and 73 with the marker) on the
// RTP port. Only then is out filled.
[[nodiscard]] bool ReadRtpPacket(const std::uint8_t* data, int length, RtpPacketView* out);

struct RtpHeaderFields {
  bool marker = false;
  std::uint8_t payloadType = 0;
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t ssrc = 0;
};

// Writes the 12-byte header (no CSRC, extension or padding) at out.
void WriteRtpHeader(const RtpHeaderFields& fields, std::uint8_t* out);

}  // namespace orun
