/*
 * Parses and writes RTP headers in network byte order. Reading walks the variable parts in wire
 * order, testing each length against the datagram before using it, and fills out only once all
 * checks have passed.
 */
#include "common/net/RtpPacket.h"

#include "common/base/BigEndian.h"

namespace orun {

bool ReadRtpPacket(const std::uint8_t* data, int length, RtpPacketView* out) {
  if (data == nullptr || length < kRtpHeaderBytes) return false;
  if ((data[0] >> 6) != kRtpVersion) return false;
  const bool padding = (data[0] & 0x20) != 0;
  const bool extension = (data[0] & 0x10) != 0;
  const int csrcCount = data[0] & 0x0F;
  // 200 and 201 with the marker bit: an RTCP report sent to the wrong port.
  if (data[1] == 200 || data[1] == 201) return false;
  int headerBytes = kRtpHeaderBytes + 4 * csrcCount;
  if (headerBytes > length) return false;
  if (extension) {
    if (headerBytes + 4 > length) return false;
    // The extension's length field counts 32-bit words beyond its own 4-byte head: a value of 3
    // adds 16 bytes.
    headerBytes += 4 + 4 * GetBe16(data + headerBytes + 2);
    if (headerBytes > length) return false;
  }
  int payloadBytes = length - headerBytes;
  if (padding) {
    // The last byte counts the padding including itself, so 0 is invalid.
    const int padBytes = data[length - 1];
    if (padBytes == 0 || padBytes > payloadBytes) return false;
    payloadBytes -= padBytes;
  }
  out->marker = (data[1] & 0x80) != 0;
  out->payloadType = data[1] & 0x7F;
  out->sequence = GetBe16(data + 2);
  out->timestamp = GetBe32(data + 4);
  out->ssrc = GetBe32(data + 8);
  out->payload = data + headerBytes;
  out->payloadBytes = payloadBytes;
  return true;
}

void WriteRtpHeader(const RtpHeaderFields& fields, std::uint8_t* out) {
  // 2 << 6 is 0x80: the padding, extension and CSRC count bits are all zero.
  out[0] = kRtpVersion << 6;
  out[1] = static_cast<std::uint8_t>((fields.marker ? 0x80 : 0) | (fields.payloadType & 0x7F));
  PutBe16(out + 2, fields.sequence);
  PutBe32(out + 4, fields.timestamp);
  PutBe32(out + 8, fields.ssrc);
}

}  // namespace orun
