#pragma once
// What a device queued for Crossbar, read back from its queue as the link
// would frame it: one "id:payload bytes" text per message, for tables of
// expected sequences.
#include <cstdio>
#include <string>
#include <vector>

#include "common/net/CMessageFifo.h"
#include "common/net/ControlFrameReader.h"

namespace orun::test {

inline std::vector<std::string> DrainQueuedMessages(CMessageFifo& queue) {
  std::vector<std::string> messages;
  std::uint8_t buffer[256];
  for (;;) {
    int written = 0;
    queue.PopFrame(FrameForm::Framed, buffer, sizeof buffer, &written);
    if (written == 0) return messages;
    const ReceivedFrame frame = ReadFrame(FrameForm::Framed, buffer, static_cast<std::size_t>(written), sizeof buffer);
    std::string text = std::to_string(frame.id) + ":";
    for (std::uint32_t i = 0; i < frame.payloadBytes && i < 8; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", frame.payload[i]);
      text += hex;
    }
    messages.push_back(text);
  }
}

}  // namespace orun::test
