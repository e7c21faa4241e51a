#pragma once
// orun-admin's login part: it stands where a client's login part stands in
// its server connection handler (states 9 and up, messages from 10 on), notes
// that the login's turn has come and keeps every message it receives, in
// order, for the client's steps to wait on; the steps send the login
// themselves.
//
// Threads: the connection thread calls the handler operations; the client's
// main thread waits, reads and sends (CStationMessages).
#include <cstdint>

#include "common/link/CConnectionHandler.h"
#include "tools/station/CStationMessages.h"

namespace orun {

class CStationClient : public virtual CConnectionHandler, public CStationMessages {
 public:
  static constexpr int kLoginState = 9;
  static constexpr int kLoggingInState = 10;

  // The login part's operations (the combining handler calls CConnectionHandler's).
  void OnConnected() override {}
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override {
    Record(id, parameter, payload, length);
  }
  void ProcessState() override;
  void OnDisconnected() override { NoteLinkEnded(); }

  // Any thread: queues a message for the connection thread to send.
  [[nodiscard]] bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length);
  // ... without checking the payload against the catalogue: a test client
  // sends malformed messages on purpose.
  [[nodiscard]] bool SendUnchecked(std::uint16_t id, std::uint16_t parameter, const void* payload, std::uint32_t length);
  // Waits until the connection thread has taken every queued message.
  [[nodiscard]] bool WaitUntilSent(int timeoutMs) { return CStationMessages::WaitUntilSent(GetOwnQueue(), timeoutMs); }
};

}  // namespace orun
