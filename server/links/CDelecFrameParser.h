#pragma once
// Finds Delec frames (DelecFrame.h) in a TCP byte stream, whatever the reads
// bring: a frame split over reads, several frames in one read, bytes before
// a start. It syncs on 0xFF, which never appears inside a frame: a start in
// the middle of a frame abandons that frame and begins the next one.
// Malformed frames (a length below the shortest frame, an escape at the
// end) are dropped and counted. Frames whose LRC does not match are
// delivered with lrcOk false, so the link can answer them.
//
// Threads: one parser belongs to one connection thread.
#include <cstddef>
#include <cstdint>

#include "server/links/DelecFrame.h"

namespace orun {

struct DelecFrameView {
  std::uint8_t sequence = 0;
  std::uint8_t lrc = 0;
  bool lrcOk = false;
  std::uint8_t marker = 0;
  std::uint8_t id = 0;
  const std::uint8_t* payload = nullptr;  // valid until the next byte is pushed
  std::size_t payloadBytes = 0;
  std::size_t wireBytes = 0;  // the frame's length byte
};

class CDelecFrameParser {
 public:
  // Takes one received byte; true when it completed a frame (see Frame()).
  bool PushByte(std::uint8_t byte);
  const DelecFrameView& Frame() const { return m_frame; }
  // Forgets a frame in progress (a new connection).
  void Reset() { m_state = State::Hunt; }
  // Frames dropped as malformed or cut short by a new start; bytes outside frames.
  std::uint32_t MalformedCount() const { return m_malformed; }
  std::uint32_t SkippedBytes() const { return m_skipped; }

 private:
  enum class State : std::uint8_t { Hunt, Length, Body };
  bool Decode();

  State m_state = State::Hunt;
  std::size_t m_expected = 0;  // escaped bytes after the length byte
  std::size_t m_have = 0;
  std::uint8_t m_body[kDelecMaxFrameBytes];
  std::uint8_t m_plain[kDelecMaxFrameBytes];
  DelecFrameView m_frame;
  std::uint32_t m_malformed = 0;
  std::uint32_t m_skipped = 0;
};

}  // namespace orun
