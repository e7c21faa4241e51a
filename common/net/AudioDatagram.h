#pragma once
// The one format of all audio between a client and Crossbar, both ways:
//
//   offset 0  u16 client index
//          2  u16 CRC-16 of the whole datagram, computed with this field 0;
//             0 = unchecked
//          4  u32 reserved, 0
//          8  sub-packets until the end:
//               u16 length (payload + 4), u16 packet id, one codec frame
//
// Length alone tells the short kinds apart: 1 byte keep-alive, 2 bytes audio
// stop or path test (u16 client index), 3-7 invalid, 8-1948 audio.
#include <cstdint>

namespace orun {

constexpr std::uint32_t kAudioHeaderBytes = 8;
constexpr std::uint32_t kAudioSubPacketHeadBytes = 4;
constexpr std::uint32_t kMaxAudioDatagramBytes = 1948;

enum class AudioDatagramKind { KeepAlive, StopOrPathTest, Invalid, Audio, TooLong };

AudioDatagramKind ClassifyAudioDatagram(std::uint32_t length);

// Builds one audio datagram in place, in a buffer of at least
// kMaxAudioDatagramBytes that the caller owns (a send batch's slot, so the
// datagram is written once, where the kernel will read it); nothing allocates.
class CAudioDatagramBuilder {
 public:
  CAudioDatagramBuilder(std::uint8_t* out, std::uint16_t clientIndex) : m_bytes(out) { Begin(clientIndex); }
  void Begin(std::uint16_t clientIndex);
  // False when the frame would not fit within 1948 bytes; nothing is written then.
  [[nodiscard]] bool AddFrame(std::uint16_t packetId, const std::uint8_t* frame, std::uint16_t frameBytes);
  // Where the next frame's bytes go, for a coder that writes its frame in
  // place: room is what fits there (0, with nullptr returned, when not even
  // a sub-packet header does). CommitFrame then adds the frame written
  // there, as AddFrame would have (false, nothing added, when frameBytes
  // exceeds the room).
  std::uint8_t* FrameSpace(std::uint32_t& room);
  [[nodiscard]] bool CommitFrame(std::uint16_t packetId, std::uint16_t frameBytes);
  // Stores the CRC and returns the datagram's length; 0 when no frame was added
  // (a header alone is never sent).
  std::uint32_t Finish();
  int FrameCount() const { return m_frames; }

 private:
  std::uint8_t* m_bytes;
  std::uint32_t m_length = 0;
  int m_frames = 0;
};

// The same in a fixed buffer of its own.
class CAudioDatagramWriter {
 public:
  explicit CAudioDatagramWriter(std::uint16_t clientIndex) : m_builder(m_bytes, clientIndex) {}
  // The builder points into this object.
  CAudioDatagramWriter(const CAudioDatagramWriter&) = delete;
  CAudioDatagramWriter& operator=(const CAudioDatagramWriter&) = delete;
  void Begin(std::uint16_t clientIndex) { m_builder.Begin(clientIndex); }
  [[nodiscard]] bool AddFrame(std::uint16_t packetId, const std::uint8_t* frame, std::uint16_t frameBytes) {
    return m_builder.AddFrame(packetId, frame, frameBytes);
  }
  std::uint32_t Finish() { return m_builder.Finish(); }
  const std::uint8_t* Data() const { return m_bytes; }
  int FrameCount() const { return m_builder.FrameCount(); }

 private:
  std::uint8_t m_bytes[kMaxAudioDatagramBytes];
  CAudioDatagramBuilder m_builder;
};

struct AudioCrcCheck {
  bool ok;
  std::uint16_t received;
  std::uint16_t computed;
};
// Checks the datagram's CRC (a 0 field passes unchecked). The field is zeroed
// for the computation and restored afterwards, so the bytes are unchanged.
AudioCrcCheck CheckAudioDatagramCrc(std::uint8_t* datagram, std::uint32_t length);

// 2-byte stop / path test datagram.
void WriteAudioStop(std::uint8_t out[2], std::uint16_t clientIndex);

struct AudioSubPacket {
  std::uint16_t packetId;
  const std::uint8_t* frame;   // the codec frame (may be empty)
  std::uint16_t frameBytes;
  const std::uint8_t* raw;     // the whole sub-packet as received
  std::uint16_t rawBytes;
};

// Walks the sub-packets of a received audio datagram without reading past it.
// A 0 length ends the walk (ZeroLength()); a length of 1-3 or one running
// past the end is malformed: the walk stops and Malformed() tells the caller
// to drop the rest.
class CAudioSubPacketWalker {
 public:
  CAudioSubPacketWalker(const std::uint8_t* datagram, std::uint32_t length);
  bool Next(AudioSubPacket& out);
  bool Malformed() const { return m_malformed; }
  bool ZeroLength() const { return m_zeroLength; }

 private:
  const std::uint8_t* m_data;
  std::uint32_t m_length;
  std::uint32_t m_offset = kAudioHeaderBytes;
  bool m_malformed = false;
  bool m_zeroLength = false;
};

inline std::uint16_t AudioClientIndexOf(const std::uint8_t* datagram) {
  return static_cast<std::uint16_t>(datagram[0] | datagram[1] << 8);
}

}  // namespace orun
