#include "common/base/CThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/ThreadName.h"

namespace orun {
namespace {
constexpr std::size_t kMaxDescription = 100;
constexpr int kWarnEveryPolls = 250;
}  // namespace

CThread::CThread(const char* description) { SetDescription(description); }

CThread::~CThread() {
  // Owners stop a thread before deleting it; a self-deleting thread is detached.
  if (m_thread.joinable()) m_thread.detach();
}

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
  if (m_thread.joinable()) m_thread.join();  // the previous run has returned; reap it
  m_running.store(true, std::memory_order_release);
  // A self-deleting object may be gone as soon as its thread exists: decide
  // before starting, and touch nothing of it afterwards.
  const bool autoDelete = m_autoDelete;
  try {
    std::thread thread(&CThread::Run, this);
    if (autoDelete) thread.detach();
    else m_thread = std::move(thread);
  } catch (const std::system_error& e) {
    m_running.store(false, std::memory_order_release);
    TracePrint("***ERROR*** Failed to started thread ... Error Code: %d", e.code().value());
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
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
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
  }
  static constexpr int kNice[] = {0, -5, -10, -15};
  const int nice = kNice[static_cast<int>(level)];
  // Per-thread nice: setpriority on the thread id.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0) return true;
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
