#pragma once
// The PulseAudio threaded main loop: one event thread that runs every
// callback of a context and its streams. Callers take the loop's lock
// around every call into the client library and wait on it for answers.
//
// Threads: Lock/Wait from any thread except the event thread; Signal only
// from callbacks (the event thread). Shared by CPulseAudio and its streams,
// so the thread outlives the last stream.
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

namespace orun {

class CPulseMainloop {
 public:
  CPulseMainloop();
  ~CPulseMainloop();
  CPulseMainloop(const CPulseMainloop&) = delete;
  CPulseMainloop& operator=(const CPulseMainloop&) = delete;

  bool IsRunning() const { return m_running; }
  pa_mainloop_api* Api() const;

  class CLock {
   public:
    explicit CLock(CPulseMainloop& loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop.m_loop); }
    ~CLock() { pa_threaded_mainloop_unlock(m_loop.m_loop); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

   private:
    CPulseMainloop& m_loop;
  };

  // Under the lock: sleeps until a callback signals.
  void Wait() { pa_threaded_mainloop_wait(m_loop); }
  void Signal() { pa_threaded_mainloop_signal(m_loop, 0); }
  // Under the lock: waits until the operation has finished or was cancelled
  // (its context died), then releases it. A null operation is a failure.
  bool WaitOperation(pa_operation* operation);

 private:
  pa_threaded_mainloop* m_loop = nullptr;
  bool m_running = false;
};

}  // namespace orun
