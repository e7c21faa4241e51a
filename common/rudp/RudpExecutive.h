#pragma once
// The run-time every reliable-UDP link runs on: the 2 ms tick clock, the
// recursive task lock, the task event and the library's assertion and debug
// reporting.
//
// Threads: every function may be called from any thread. The task event is a
// wake-up descriptor: a signal given while nobody waits is kept for the next
// wait, so no wake-up is lost.
#include <cstdint>

#include "platform/CWakeFd.h"

namespace orun {

constexpr std::uint32_t kRudpTickMs = 2;

// Ticks of 2 ms from the monotonic clock (CManualClock in tests), truncated
// to 32 bits where timers compute modulo 2^32.
std::uint32_t Get_Ticks();

// Recursive for its holder, excluding every other thread.
void Lock_Task();
void Unlock_Task();
bool Task_Lock_Held();

// True when the wait timed out.
bool Wait_Event(std::uint32_t ticks);
void Signal_Event();
// Gives up every level of the lock the caller holds, then waits on the event.
void Release_And_Wait(std::uint32_t ticks);
// The descriptor the task polls beside its socket.
const CWakeFd& Task_Event();
void Clear_Event();

// Writes "%s internal error: file %s, line %d: %s\n" to the debug printer
// and returns false, so that a checking caller takes its recovery path.
bool Report_Assertion(const char* text, const char* file, int line, bool fatal);
// The library's debug printer: discards everything.
void Debug_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CTaskLock {
 public:
  CTaskLock() { Lock_Task(); }
  ~CTaskLock() { Unlock_Task(); }
  CTaskLock(const CTaskLock&) = delete;
  CTaskLock& operator=(const CTaskLock&) = delete;
};

}  // namespace orun

#define RUDP_ASSERT(condition) ((condition) ? true : ::orun::Report_Assertion(#condition, __FILE__, __LINE__, false))
