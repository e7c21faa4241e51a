/*
 * Runs an object's virtual body on its own POSIX thread and ends it by request. Start marks the
 * object running and creates the thread, which goes through Entry and Run into the body; Stop
 * raises the flag, wakes the body and polls until Run clears the running mark. A normal thread
 * stays joinable until Stop or the next Start reaps it, while a self-deleting one is detached and
 * frees its object in Run.
 */
#include "common/base/CThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/ThreadName.h"

namespace orun {
namespace {
constexpr std::size_t kMaxDescription = 100;
constexpr int kWarnEveryPolls = 250;
std::atomic<RealTimeRefusalReporter> g_realTimeRefusalReporter{nullptr};
std::atomic<bool> g_realTimeRefusalReported{false};
}  // namespace

void SetRealTimeRefusalReporter(RealTimeRefusalReporter reporter) {
  g_realTimeRefusalReporter.store(reporter, std::memory_order_release);
}

CThread::CThread(const char* description) { SetDescription(description); }

CThread::~CThread() {
  // Owners stop a thread before deleting it; a self-deleting thread is detached.
  if (m_joinable) pthread_detach(m_thread);
}

// The flag is cleared first, so a second call does nothing; joining the same thread twice is
// undefined.
void CThread::Join() {
  if (!m_joinable) return;
  m_joinable = false;
  pthread_join(m_thread, nullptr);
}

void* CThread::Entry(void* self) {
  static_cast<CThread*>(self)->Run();
  return nullptr;
}

// A null description becomes an empty one, and Stop then names the thread by its handle.
void CThread::SetDescription(const char* description) {
  m_description = description ? description : "";
  if (m_description.size() > kMaxDescription) m_description.resize(kMaxDescription);
}

bool CThread::Start() {
  if (m_running.load(std::memory_order_acquire)) {
    TracePrint("***ERROR*** Attempt to start a thread that is already running ... Handle: 0x%04x",
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) & 0xFFFF));
    return false;
  }
  Join();  // the previous run has returned; reap it
  // Set before the thread exists: a Stop right after Start then waits for the body, and a body
  // that returns at once cannot have its false overwritten.
  m_running.store(true, std::memory_order_release);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = m_stackSize ? pthread_attr_setstacksize(&attributes, m_stackSize) : 0;
  // A self-deleting object may be gone as soon as its thread exists: decide
  // before starting, and touch nothing of it afterwards.
  if (error == 0 && m_autoDelete) error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // Receives the id of a self-deleting thread, as m_thread may already be freed when
  // pthread_create stores it.
  pthread_t detached{};
  if (error == 0) {
    const bool autoDelete = m_autoDelete;
    if (!autoDelete) m_joinable = true;  // set before the thread can run and finish
    error = pthread_create(autoDelete ? &detached : &m_thread, &attributes, &CThread::Entry, this);
  }
  pthread_attr_destroy(&attributes);
  // No thread was created on this path, so even a self-deleting object still exists. Left set, the
  // running mark would make Stop wait forever and Start refuse.
  if (error != 0) {
    m_joinable = false;
    m_running.store(false, std::memory_order_release);
    TracePrint("***ERROR*** Failed to started thread ... Error Code: %d", error);
    return false;
  }
  return true;
}

void CThread::Run() {
  NameCurrentThread(m_description.c_str());
  Thread();
  if (m_autoDelete) {
    delete this;
    return;
  }
  m_running.store(false, std::memory_order_release);  // publishes everything the body wrote
}

void CThread::Stop() {
  // Raised before the hook, so that a body woken by OnStopRequested finds the flag set.
  m_stopRequested.store(true, std::memory_order_release);
  OnStopRequested();
  int polls = 0;
  while (m_running.load(std::memory_order_acquire)) {
    SleepMs(1);
    if (++polls % kWarnEveryPolls == 0) {
      if (m_description.empty()) {
        TracePrint("***WARNING*** Waiting for thread to stop ... Handle: 0x%04x, Elapsed Time: %dms",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) & 0xFFFF), polls);
      } else {
        TracePrint("***WARNING*** Waiting for thread to stop ... Description: %s, Elapsed Time: %dms",
                   m_description.c_str(), polls);
      }
    }
  }
  // Run clears the running mark shortly before the OS thread ends; the join waits out that rest.
  if (m_joinable && !pthread_equal(m_thread, pthread_self())) Join();
  // Lowered only once the body has returned, so it cannot miss the request and the next run starts
  // with a clear flag.
  m_stopRequested.store(false, std::memory_order_release);
}

bool CThread::SetPriority(ThreadPriority level) {
  if (level == ThreadPriority::Highest || level == ThreadPriority::TimeCritical) {
    sched_param param{};
    param.sched_priority = level == ThreadPriority::TimeCritical ? sched_get_priority_max(SCHED_FIFO)
                                                                 : sched_get_priority_max(SCHED_FIFO) - 1;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return true;
    TracePrint("***NOTICE*** Real-time scheduling not permitted for %s; using the best nice value instead",
               m_description.c_str());
    const RealTimeRefusalReporter reporter = g_realTimeRefusalReporter.load(std::memory_order_acquire);
    // The exchange comes after the null test, so a refusal while no reporter is set does not use
    // up the single report.
    if (reporter != nullptr && !g_realTimeRefusalReported.exchange(true, std::memory_order_acq_rel))
      reporter(m_description.c_str());
  }
  // Indexed by ThreadPriority, so the order must match the enum. The last two entries serve only
  // after SCHED_FIFO was refused.
  static constexpr int kNice[] = {0, -5, -10, -15};
  const int nice = kNice[static_cast<int>(level)];
  // Per-thread nice: setpriority on the thread id.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0) return true;
  // Only Normal asks for 0, and its failure is the one reported as false; a refused raise still
  // returns true.
  if (nice >= 0) {
    TracePrint("***ERROR*** Failed to set Thread Priority Level!");
    return false;
  }
  // Unprivileged processes cannot lower their nice value; run at normal priority.
  TracePrint("***NOTICE*** Raised priority not permitted for %s; running at normal priority",
             m_description.c_str());
  return true;
}

}  // namespace orun
