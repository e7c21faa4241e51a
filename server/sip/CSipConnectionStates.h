#pragma once
// The SIP connection thread's states: 3 idle (SIP off: no port, or
// stopped), 0 start, 1 running (the registrations and label changes looked
// at every 1,000 ms, and early, at most 100 ms after the last pass, when the
// registrar's bindings changed: a device that registers gets its client at
// once), 2 stop. A restart request or a failed start goes through stop and
// idle, so everything is built afresh; idle starts SIP again while a port is
// set. The steps themselves are ISipConnectionSteps.
//
// The thread waits on its wake descriptor until NextDueMs between steps;
// a stop or restart request signals it, so either acts at once.
//
// Threads: Step on the connection thread; RequestRestart and RequestPass
// from any thread.
#include <atomic>
#include <cstdint>

namespace orun {

class ISipConnectionSteps {
 public:
  virtual ~ISipConnectionSteps() = default;
  virtual std::uint16_t SipPort() const = 0;
  // The registrar with its users, the trunk clients and the change slot; false
  // (logged by the step) when the registrar cannot start.
  virtual bool StartSip() = 0;
  // The registration snapshot and its changes, then the label changes.
  virtual void ProcessChanges() = 0;
  // The change slot, every client, the registrar and its database.
  virtual void StopSip() = 0;
};

class CSipConnectionStates {
 public:
  enum State : int { kStart = 0, kRunning = 1, kStop = 2, kIdle = 3 };
  static constexpr std::uint64_t kPassMs = 1000;
  static constexpr std::uint64_t kIdleCheckMs = 1000;  // a port set without a restart request
  // Between a pass and one asked for early: a burst of registrations costs at
  // most ten passes a second.
  static constexpr std::uint64_t kEarlyPassSpacingMs = 100;

  explicit CSipConnectionStates(ISipConnectionSteps& steps) : m_steps(steps) {}

  // One step; false once the thread should end (a stop while idle).
  bool Step(std::uint64_t nowMs, bool stopRequested);
  void RequestRestart() { m_restart.store(true, std::memory_order_release); }
  bool IsRestartRequested() const { return m_restart.load(std::memory_order_acquire); }
  // A binding came or went: the next pass comes early (a refresh asks nothing).
  void RequestPass() { m_passRequested.store(true, std::memory_order_release); }
  int State() const { return m_state; }
  // When the next step has work: at once between start and stop, the next
  // pass while running, a look at the port while idle.
  std::uint64_t NextDueMs(std::uint64_t nowMs) const;

 private:
  bool IsPassRequested() const { return m_passRequested.load(std::memory_order_acquire); }

  ISipConnectionSteps& m_steps;
  int m_state = kIdle;
  std::uint64_t m_passDueMs = 0;
  std::uint64_t m_lastPassMs = 0;
  std::atomic<bool> m_restart{false};
  std::atomic<bool> m_passRequested{false};
};

}  // namespace orun
