#pragma once
// What a test client's link has received, in order, for its steps to wait on:
// every message, the login's turn (the handshake has handed the link over)
// and the link's end. orun-station's login part and orun-admin's raw handler
// both keep one.
//
// Threads: the connection thread records; the client's main thread waits and
// reads. m_mutex guards every member; the condition wakes waiters on every
// message, on the login's turn, on Changed and when the link ends.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "common/net/MessageCatalogue.h"
#include "platform/CWakeFd.h"
#include "tools/station/StationOutput.h"

namespace orun {

class CMessageFifo;

struct StationMessage {
  std::uint16_t id = 0;
  std::uint16_t parameter = 0;
  std::vector<std::uint8_t> payload;
};

class CStationMessages {
 public:
  // --- Connection thread -------------------------------------------------------------
  void Record(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length);
  void NoteLoginTurn();
  // A new link: its end and its login turn are still to come.
  void NoteLinkStarted();
  void NoteLinkEnded();
  // Wakes waiters whose condition may have changed.
  void Changed();

  // --- Any other thread --------------------------------------------------------------
  // True once the handshake (and any update) has handed the link to the
  // login; false when the wait or the link ends first.
  [[nodiscard]] bool WaitForLoginTurn(int timeoutMs);
  // Index of the first message at or after `from` whose id is one of ids;
  // -1 when the wait ends or the link has ended first.
  [[nodiscard]] int WaitForMessage(std::initializer_list<MessageId> ids, std::size_t from, int timeoutMs);
  // True once more than `count` messages have arrived; false when the wait
  // ends or the link has ended first.
  [[nodiscard]] bool WaitForMore(std::size_t count, int timeoutMs);
  // True once condition holds (checked at every Changed and message), false
  // when the wait ends first.
  [[nodiscard]] bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
  // As WaitUntil, and also ends when the link does. condition runs under
  // the lock: it must not call this object.
  [[nodiscard]] bool WaitUntilOrLinkEnd(const std::function<bool()>& condition, int timeoutMs);
  // A copy of message `index` (< ReceivedCount()).
  StationMessage At(std::size_t index) const;
  std::size_t ReceivedCount() const;
  bool HasLinkEnded() const;
  // Signalled when a link ends, for a wait on descriptors; the waiting
  // thread consumes what it has seen.
  const CWakeFd& LinkEndedWake() const { return m_linkEndedWake; }
  void ConsumeLinkEnded() { m_linkEndedWake.Clear(); }
  // From now on every message received is also printed as a line
  // "received ID NAME" (the output outlives the link); a label voice-activity
  // indication adds "label ID state S spare B", and those received before
  // are printed at once.
  void EchoTo(CStationOutput* output);
  // Waits until the connection thread has taken every message of queue.
  [[nodiscard]] bool WaitUntilSent(CMessageFifo& queue, int timeoutMs);

 private:
  // One received message on the echo output; 1011 with its label and state. Under m_mutex.
  void Echo(const StationMessage& message);

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<StationMessage> m_received;
  bool m_linkEnded = false;
  bool m_loginTurn = false;
  CStationOutput* m_echo = nullptr;
  CWakeFd m_linkEndedWake;
};

}  // namespace orun
