/*
 * Holds one process-wide lock state and one wake-up event in function-local statics, built on
 * first use. The lock adds an owner and a depth to a plain mutex: a thread that finds itself as
 * owner only raises the depth, and the outermost unlock frees the mutex.
 */
#include "common/rudp/RudpExecutive.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/Clock.h"

namespace orun {
namespace {

struct TaskLockState {
  std::mutex mutex;
  std::atomic<std::thread::id> owner{};
  std::uint32_t count = 0;  // written only by the owner
};

TaskLockState& LockState() {
  static TaskLockState state;
  return state;
}

CWakeFd& EventFd() {
  static CWakeFd event;
  return event;
}

}  // namespace

std::uint32_t Get_Ticks() { return static_cast<std::uint32_t>(MonotonicMs() / kRudpTickMs); }

void Lock_Task() {
  TaskLockState& s = LockState();
  const auto me = std::this_thread::get_id();
  // Only the running thread can store its own id here, so a match cannot be stale, and any other
  // value means the mutex must be taken.
  if (s.owner.load(std::memory_order_acquire) != me) {
    s.mutex.lock();
    s.owner.store(me, std::memory_order_release);
  }
  ++s.count;
}

void Unlock_Task() {
  TaskLockState& s = LockState();
  if (s.owner.load(std::memory_order_acquire) != std::this_thread::get_id() || s.count == 0) {
    Report_Assertion("lock held by caller", __FILE__, __LINE__, false);
    return;
  }
  if (--s.count == 0) {
    // The owner is cleared before the mutex is released; the other way round could wipe out the id
    // of the next holder.
    s.owner.store(std::thread::id{}, std::memory_order_release);
    s.mutex.unlock();
  }
}

bool Task_Lock_Held() { return LockState().owner.load(std::memory_order_acquire) == std::this_thread::get_id(); }

bool Wait_Event(std::uint32_t ticks) {
  const bool signalled = EventFd().WaitUs(ticks * kRudpTickMs * 1000);
  if (signalled) EventFd().Clear();
  return !signalled;
}

void Signal_Event() { EventFd().Signal(); }

const CWakeFd& Task_Event() { return EventFd(); }

void Clear_Event() { EventFd().Clear(); }

void Release_And_Wait(std::uint32_t ticks) {
  TaskLockState& s = LockState();
  if (s.owner.load(std::memory_order_acquire) == std::this_thread::get_id()) {
    // Setting the depth to zero gives up nested holds at once. The lock is not taken again after
    // the wait.
    s.count = 0;
    s.owner.store(std::thread::id{}, std::memory_order_release);
    s.mutex.unlock();
  }
  if (ticks > 0) Wait_Event(ticks);
}

bool Report_Assertion(const char* text, const char* file, int line, bool fatal) {
  const char* slash = file ? std::strrchr(file, '/') : nullptr;
  Debug_Print("%s internal error: file %s, line %d: %s\n", fatal ? "fatal" : "", slash ? slash + 1 : file, line,
              text);
  return false;
}

void Debug_Print(const char* format, ...) { (void)format; }

}  // namespace orun
