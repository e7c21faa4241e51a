/*
 * Classifies the frame at the front of the received bytes, going from head to length to stop
 * marker so that no byte is read before it is known to have arrived. A complete result points into
 * the caller's data instead of holding a copy, so it lasts only as long as those bytes stay in
 * place.
 */
#include "common/net/ControlFrameReader.h"

namespace orun {

ReceivedFrame ReadFrame(FrameForm form, const std::uint8_t* data, std::size_t available, std::size_t bufferBytes) {
  ReceivedFrame frame;
  const bool legacy = form == FrameForm::Legacy;
  const std::size_t headBytes = legacy ? kLegacyFrameHeadBytes : kFrameHeadBytes;
  if (data == nullptr || available < headBytes) return frame;

  std::uint32_t idWord;
  if (legacy) {
    idWord = GetLe32(data);
    frame.frameBytes = GetLe32(data + 4);
  } else {
    if (GetLe32(data) != kFrameStartMarker) {
      frame.status = FrameReadStatus::BadStartMarker;
      return frame;
    }
    frame.frameBytes = GetLe32(data + 4);
    idWord = GetLe32(data + 12);
  }
  frame.id = static_cast<std::uint16_t>(idWord);
  frame.parameter = static_cast<std::uint16_t>(idWord >> 16);

  const std::uint32_t minimumBytes = legacy ? kLegacyFrameHeadBytes : kFrameOverheadBytes;
  // Length is judged before completeness: waiting for a frame larger than the buffer would never
  // end, and one below the minimum would make the subtraction for payloadBytes wrap.
  if (frame.frameBytes < minimumBytes || frame.frameBytes > bufferBytes) {
    frame.status = FrameReadStatus::BadLength;
    return frame;
  }
  if (frame.frameBytes > available) {
    frame.status = FrameReadStatus::Incomplete;
    return frame;
  }
  if (!legacy && GetLe32(data + frame.frameBytes - 4) != kFrameStopMarker) {
    frame.status = FrameReadStatus::BadStopMarker;
    return frame;
  }
  frame.status = FrameReadStatus::Complete;
  frame.payload = data + headBytes;
  // The minimum equals the form's overhead, so a length of 25 leaves 5 payload bytes when framed
  // and 17 in the legacy form.
  frame.payloadBytes = frame.frameBytes - minimumBytes;
  return frame;
}

const char* FrameReadStatusText(FrameReadStatus status) {
  switch (status) {
    case FrameReadStatus::NeedHead: return "frame head not yet received";
    case FrameReadStatus::Incomplete: return "frame not yet complete";
    case FrameReadStatus::Complete: return "frame complete";
    case FrameReadStatus::BadStartMarker: return "Message Start Marker invalid";
    case FrameReadStatus::BadLength: return "Message size invalid";
    case FrameReadStatus::BadStopMarker: return "Message Stop Marker invalid";
  }
  return "unknown frame status";
}

}  // namespace orun
