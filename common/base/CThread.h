#pragma once
// Base of every worker thread: a named object that starts one OS thread on its
// virtual body, lets the body poll a stop flag, and can be stopped by its
// owner, who then waits until the body has returned. The same object can be
// started again once idle (static thread objects restart after a restart).
//
// Threads: only the owner calls Start and Stop, from one thread at a time.
// The stop flag is written by the owner and polled by the body; the running
// flag is written by the thread procedure and polled by Stop.
// Stop must not be called on an object that deletes itself on exit.
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace orun {

enum class ThreadPriority { Normal, AboveNormal, Highest, TimeCritical };

// Called once per process, by the first thread refused real-time
// scheduling, so the program can tell its operator what is missing;
// nullptr (the default) reports nothing beyond each thread's trace notice.
using RealTimeRefusalReporter = void (*)(const char* threadDescription);
void SetRealTimeRefusalReporter(RealTimeRefusalReporter reporter);

class CThread {
 public:
  explicit CThread(const char* description = nullptr);
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // False (traced) when a thread is already running or cannot be created.
  bool Start();
  // Requests the stop and waits, without a limit, until the body has returned;
  // warns every 250 ms of waiting. Clears the stop flag afterwards.
  void Stop();
  bool IsStopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }
  bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
  // Only from the thread itself, once running. Highest and TimeCritical try
  // SCHED_FIFO and fall back to the best nice value with a notice.
  bool SetPriority(ThreadPriority level);
  // The object deletes itself when its body returns.
  void SetAutoDelete() { m_autoDelete = true; }
  void SetDescription(const char* description);
  // Before Start: the stack the next thread gets (0 keeps the system default).
  // Many light threads ask for a small one so they do not reserve 8 MB each.
  void SetStackSize(std::size_t bytes) { m_stackSize = bytes; }
  const std::string& Description() const { return m_description; }

 protected:
  virtual void Thread() = 0;
  // Called by Stop right after the stop flag is raised, on the stopping
  // thread: a body that waits on a descriptor signals it here.
  virtual void OnStopRequested() {}

 private:
  static void* Entry(void* self);
  void Run();
  void Join();

  std::string m_description;  // at most 100 characters
  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_running{false};
  bool m_autoDelete = false;
  std::size_t m_stackSize = 0;
  pthread_t m_thread{};
  bool m_joinable = false;
};

}  // namespace orun
