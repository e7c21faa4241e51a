#pragma once
// Reads control frames (see ControlFrame.h) from the bytes a connection has
// received so far. Every length is checked against both the bytes at hand and
// the receive buffer before use; a bad frame is reported, never trusted, and
// the caller discards what it holds (the stream cannot be resynchronised).
#include <cstddef>
#include <cstdint>

#include "common/net/ControlFrame.h"

namespace orun {

enum class FrameReadStatus : std::uint8_t {
  NeedHead,        // fewer bytes than a frame head: wait for more
  Incomplete,      // a valid head, the rest of the frame not yet received
  Complete,        // a whole, valid frame
  BadStartMarker,  // framed form only
  BadLength,       // shorter than its own overhead or longer than the receive buffer
  BadStopMarker,   // framed form only
};

struct ReceivedFrame {
  FrameReadStatus status = FrameReadStatus::NeedHead;
  std::uint16_t id = 0;
  std::uint16_t parameter = 0;
  std::uint32_t frameBytes = 0;  // from the head, valid from Incomplete on
  const std::uint8_t* payload = nullptr;  // Complete only; points into data
  std::uint32_t payloadBytes = 0;         // Complete only
};

// Looks at the frame starting at data. bufferBytes is the size of the
// receive buffer: a frame longer than it could never be completed.
[[nodiscard]] ReceivedFrame ReadFrame(FrameForm form, const std::uint8_t* data, std::size_t available,
                                      std::size_t bufferBytes);

// True for the three statuses that make the caller discard everything held.
constexpr bool IsFrameError(FrameReadStatus s) {
  return s == FrameReadStatus::BadStartMarker || s == FrameReadStatus::BadLength ||
         s == FrameReadStatus::BadStopMarker;
}

const char* FrameReadStatusText(FrameReadStatus status);

}  // namespace orun
