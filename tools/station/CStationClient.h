#pragma once
// The test station's login part: it stands where a client's login part
// stands in its server connection handler (states 9 and up, messages from
// 10 on), notes that the login's turn has come and keeps every message it
// receives, in order, for the station's steps to wait on; the steps send the
// login themselves. The update part of CStationHandler does the handshake.
//
// Threads: the connection thread calls the handler operations; the station's
// main thread waits and reads. m_mutex guards m_received, m_loginTurn and
// m_linkEnded; the condition wakes waiters on every message, on the login's
// turn and when the link ends.
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "common/link/CConnectionHandler.h"
#include "common/net/MessageCatalogue.h"
#include "tools/station/StationOutput.h"

namespace orun {

struct StationMessage {
  std::uint16_t id = 0;
  std::uint16_t parameter = 0;
  std::vector<std::uint8_t> payload;
};

class CStationClient : public virtual CConnectionHandler {
 public:
  static constexpr int kLoginState = 9;
  static constexpr int kLoggingInState = 10;

  // The login part's operations (CServerConnectionHandler calls CConnectionHandler's).
  void OnConnected() override {}
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void ProcessState() override;
  void OnDisconnected() override;

  // True once the handshake (and any update) has handed the link to the
  // login; false when the wait or the link ends first.
  [[nodiscard]] bool WaitForLoginTurn(int timeoutMs);

  // Index of the first message at or after `from` whose id is one of ids;
  // -1 when the wait ends or the link has ended first.
  [[nodiscard]] int WaitForMessage(std::initializer_list<MessageId> ids, std::size_t from, int timeoutMs);
  // True once more than `count` messages have arrived; false when the wait
  // ends or the link has ended first.
  [[nodiscard]] bool WaitForMore(std::size_t count, int timeoutMs);
  // A copy of message `index` (< ReceivedCount()).
  StationMessage At(std::size_t index) const;
  std::size_t ReceivedCount() const;

  // Any thread: queues a message for the connection thread to send.
  [[nodiscard]] bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length);
  // ... without checking the payload against the catalogue: a test client
  // sends malformed messages on purpose.
  [[nodiscard]] bool SendUnchecked(std::uint16_t id, std::uint16_t parameter, const void* payload, std::uint32_t length);
  // Waits until the connection thread has taken every queued message.
  [[nodiscard]] bool WaitUntilSent(int timeoutMs);
  bool HasLinkEnded() const;
  // From now on every message received is also printed as a line
  // "received ID NAME" (the output outlives the link); a label voice-activity
  // indication adds "label ID state S spare B", and those received before
  // are printed at once.
  void EchoTo(CStationOutput* output);

 private:
  // One received message on the echo output; 1011 with its label and state. Under m_mutex.
  void Echo(const StationMessage& message);
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<StationMessage> m_received;  // guarded by m_mutex
  bool m_linkEnded = false;                // guarded by m_mutex
  bool m_loginTurn = false;                // guarded by m_mutex
  CStationOutput* m_echo = nullptr;        // guarded by m_mutex
};

}  // namespace orun
