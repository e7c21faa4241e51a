#pragma once
// Crossbar's side of a client link in tests: the next message a bare TCP
// peer receives from the client, keep-alives skipped.
#include <cstdint>
#include <vector>

#include "common/net/ControlFrame.h"
#include "common/net/ControlFrameReader.h"
#include "tests/support/RawTcpPeer.h"

namespace orun::test {

struct ScriptedMessage {
  std::uint16_t id = 0xFFFF;  // none: the link ended or the wait did
  std::uint16_t parameter = 0;
  std::vector<std::uint8_t> payload;
};

// pending keeps bytes received past the message for the next call.
inline ScriptedMessage NextClientMessage(CRawTcpPeer& server, std::vector<std::uint8_t>& pending, int waitMs) {
  for (;;) {
    const ReceivedFrame frame = ReadFrame(FrameForm::Framed, pending.data(), pending.size(), 200000);
    if (frame.status == FrameReadStatus::Complete) {
      ScriptedMessage message{frame.id, frame.parameter,
                              std::vector<std::uint8_t>(frame.payload, frame.payload + frame.payloadBytes)};
      pending.erase(pending.begin(), pending.begin() + frame.frameBytes);
      if (message.id == kKeepAliveMessageId) continue;
      return message;
    }
    if (IsFrameError(frame.status)) return {};
    const std::vector<std::uint8_t> more = server.Receive(1, waitMs);
    if (more.empty()) return {};
    pending.insert(pending.end(), more.begin(), more.end());
    const std::vector<std::uint8_t> rest = server.ReceiveFor(5);
    pending.insert(pending.end(), rest.begin(), rest.end());
  }
}

}  // namespace orun::test
