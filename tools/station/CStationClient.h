#pragma once
// The test station's side of the link: a Deskset that sends its identity as
// soon as it is connected and keeps every message it receives, in order, for
// the station's steps to wait on.
//
// Threads: the connection thread calls the handler operations; the station's
// main thread waits and reads. m_mutex guards m_received; the condition wakes
// waiters on every message and when the link ends.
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

class CStationClient final : public CConnectionHandler {
 public:
  CStationClient(std::uint32_t applicationId, std::uint32_t packedVersion)
      : m_applicationId(applicationId), m_packedVersion(packedVersion) {}

  void OnConnected() override;
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void OnDisconnected() override;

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
  const std::uint32_t m_applicationId;
  const std::uint32_t m_packedVersion;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<StationMessage> m_received;  // guarded by m_mutex
  bool m_linkEnded = false;                // guarded by m_mutex
  CStationOutput* m_echo = nullptr;        // guarded by m_mutex
};

}  // namespace orun
