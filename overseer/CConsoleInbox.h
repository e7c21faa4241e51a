#pragma once
// What the console's connection thread hands to the user-interface thread:
// every checked message from the server that the store, the status or a
// window's request takes, each with a copy of its payload, in arrival order.
// The first message into an empty inbox, the end of the handshake and the
// end of the link each post one wake-up (the program's CallAfter); a
// headless owner waits on the inbox instead.
//
// Threads: the connection thread pushes and notifies; the user-interface
// thread takes and waits. m_mutex guards the messages; the wake function is
// set before any link starts.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace orun {

struct ConsoleMessage {
  std::uint16_t id = 0;
  std::uint16_t parameter = 0;
  std::vector<std::uint8_t> payload;
};

class CConsoleInbox {
 public:
  void SetWake(std::function<void()> wake) { m_wake = std::move(wake); }

  // Connection thread.
  void Push(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes);
  // Something else the user-interface thread must look at (the handshake's
  // answer, the end of the link).
  void Notify();

  // User-interface thread: everything that has arrived, oldest first.
  std::vector<ConsoleMessage> Take();
  // Waits until a push or notice since the last Take or Wait, at most
  // timeoutMs; true when there was one.
  bool Wait(int timeoutMs);

 private:
  void Wake(std::unique_lock<std::mutex>& lock);

  std::function<void()> m_wake;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<ConsoleMessage> m_messages;  // guarded by m_mutex
  bool m_noticed = false;                  // guarded by m_mutex
  bool m_wakePosted = false;               // guarded by m_mutex: one wake-up until the next Take
};

}  // namespace orun
