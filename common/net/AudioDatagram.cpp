/*
 * Builds, checks and takes apart audio datagrams in the caller's memory. A sender calls Begin,
 * adds frames by AddFrame or by FrameSpace and CommitFrame, and calls Finish last, since the CRC
 * covers all bytes added. For receiving there are a sort by length, a CRC check and a walker whose
 * results point into the datagram, so its bytes must outlive them.
 */
#include "common/net/AudioDatagram.h"

#include <cstring>

#include "common/base/Crc16.h"
#include "common/base/LittleEndian.h"

namespace orun {

AudioDatagramKind ClassifyAudioDatagram(std::uint32_t length) {
  if (length == 1) return AudioDatagramKind::KeepAlive;
  if (length == 2) return AudioDatagramKind::StopOrPathTest;
  if (length < kAudioHeaderBytes) return AudioDatagramKind::Invalid;
  if (length > kMaxAudioDatagramBytes) return AudioDatagramKind::TooLong;
  return AudioDatagramKind::Audio;
}

void CAudioDatagramBuilder::Begin(std::uint16_t clientIndex) {
  std::memset(m_bytes, 0, kAudioHeaderBytes);
  PutLe16(m_bytes, clientIndex);
  m_length = kAudioHeaderBytes;
  m_frames = 0;
}

bool CAudioDatagramBuilder::AddFrame(std::uint16_t packetId, const std::uint8_t* frame, std::uint16_t frameBytes) {
  std::uint32_t room = 0;
  std::uint8_t* space = FrameSpace(room);
  if (!space || frameBytes > room) return false;
  // An empty frame may come with a null pointer, which memcpy does not accept even for 0 bytes.
  if (frameBytes) std::memcpy(space, frame, frameBytes);
  return CommitFrame(packetId, frameBytes);
}

std::uint8_t* CAudioDatagramBuilder::FrameSpace(std::uint32_t& room) {
  if (m_length + kAudioSubPacketHeadBytes > kMaxAudioDatagramBytes) {
    room = 0;
    return nullptr;
  }
  // After Begin this is 1948 - 8 - 4 = 1936 bytes; each added frame takes its own size plus 4.
  room = kMaxAudioDatagramBytes - m_length - kAudioSubPacketHeadBytes;
  return m_bytes + m_length + kAudioSubPacketHeadBytes;
}

bool CAudioDatagramBuilder::CommitFrame(std::uint16_t packetId, std::uint16_t frameBytes) {
  const std::uint32_t subBytes = frameBytes + kAudioSubPacketHeadBytes;
  if (m_length + subBytes > kMaxAudioDatagramBytes) return false;
  // Only the 4-byte head is written here: the frame already lies behind it, at the address
  // FrameSpace gave.
  std::uint8_t* p = m_bytes + m_length;
  PutLe16(p, static_cast<std::uint16_t>(subBytes));
  PutLe16(p + 2, packetId);
  m_length += subBytes;
  ++m_frames;
  return true;
}

std::uint32_t CAudioDatagramBuilder::Finish() {
  if (m_frames == 0) return 0;
  // The CRC is computed over a zero field; without this a second Finish would count in the old
  // CRC.
  PutLe16(m_bytes + 2, 0);
  PutLe16(m_bytes + 2, ComputeCrc16(0, m_bytes, m_length));
  return m_length;
}

AudioCrcCheck CheckAudioDatagramCrc(std::uint8_t* datagram, std::uint32_t length) {
  const std::uint16_t received = length >= kAudioHeaderBytes ? GetLe16(datagram + 2) : 0;
  if (received == 0) return {true, 0, 0};
  PutLe16(datagram + 2, 0);
  const std::uint16_t computed = ComputeCrc16(0, datagram, length);
  PutLe16(datagram + 2, received);
  return {computed == received, received, computed};
}

void WriteAudioStop(std::uint8_t out[2], std::uint16_t clientIndex) { PutLe16(out, clientIndex); }

// A length under 8 becomes 8, so m_offset starts at the end and the first Next returns false.
CAudioSubPacketWalker::CAudioSubPacketWalker(const std::uint8_t* datagram, std::uint32_t length)
    : m_data(datagram), m_length(length < kAudioHeaderBytes ? kAudioHeaderBytes : length) {}

bool CAudioSubPacketWalker::Next(AudioSubPacket& out) {
  if (m_malformed || m_offset >= m_length) return false;
  const std::uint32_t left = m_length - m_offset;
  if (left < 2) {
    m_malformed = true;
    return false;
  }
  const std::uint16_t subBytes = GetLe16(m_data + m_offset);
  if (subBytes == 0) {
    m_offset = m_length;  // a 0 length ends the datagram
    m_zeroLength = true;
    return false;
  }
  // A length of 4 is an empty frame and passes; 24 with 20 bytes left does not, which keeps the
  // frame inside the datagram.
  if (subBytes < kAudioSubPacketHeadBytes || subBytes > left) {
    m_malformed = true;
    return false;
  }
  const std::uint8_t* p = m_data + m_offset;
  out.packetId = GetLe16(p + 2);
  out.frame = p + kAudioSubPacketHeadBytes;
  out.frameBytes = static_cast<std::uint16_t>(subBytes - kAudioSubPacketHeadBytes);
  out.raw = p;
  out.rawBytes = subBytes;
  m_offset += subBytes;
  return true;
}

}  // namespace orun
