#pragma once
// The server's one SIP event loop: libre's loop on the thread that calls Run
// (the registrar thread), serving the registrar and the proxy on the SIP
// port, UDP and TCP, every local IPv4 address. Other threads never call
// libre: they post work here and, if they need its result, wait for it.
//
// Threads: Run on the loop's own thread; Post, RunAndWait and Stop on any
// thread. m_mutex guards the work queue, the running and stop flags and the
// wake queue's pointer; everything else belongs to the loop.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "server/sip/ReproOptions.h"

struct mqueue;

namespace orun {

class CRegistrationDatabase;
class CSipUserStore;

class CSipLoop {
 public:
  // Serves until Stop; 0 after a stop, else the errno of what could not be
  // opened. The bindings are emptied first.
  int Run(const ReproOptions& options, CSipUserStore& users, CRegistrationDatabase& bindings);
  // Makes Run return (also when it has not reached its loop yet).
  void Stop();
  // Drops a stop asked for while no loop ran (before a new start).
  void ForgetStop();
  bool IsRunning() const;

  // Runs work on the loop; false at once when no loop runs. Work still
  // queued when the loop stops is dropped.
  bool Post(std::function<void()> work);
  // Runs work on the loop (at once when called there) and waits for it;
  // false when no loop runs or it stopped before the work ran.
  bool RunAndWait(const std::function<void()>& work);
  // Runs on the loop thread just before Run returns (agents on the loop
  // free their libre objects there).
  void SetStopHook(std::function<void()> hook);

 private:
  using Item = std::function<void(bool run)>;
  bool Push(Item item);
  static void OnWake(int id, void* data, void* arg);
  void Drain(bool run);

  mutable std::mutex m_mutex;
  std::deque<Item> m_queue;
  bool m_running = false;
  bool m_stopRequested = false;
  mqueue* m_wake = nullptr;
  std::function<void()> m_stopHook;
};

// The process's loop.
CSipLoop& SipLoop();

}  // namespace orun
