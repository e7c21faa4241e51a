#pragma once
// The failover thread as the application thread sees it: started once per
// preparation pass as primary or secondary, it publishes the local failover
// state (only ACTIVE runs the server threads) and a reset request.
//
// Threads: the application thread starts, stops and reads it; the state is
// written by the failover thread, so implementations keep it atomic.
#include <atomic>
#include <cstdint>

namespace orun {

enum class FailoverState : std::uint8_t { Unknown = 0, Unconfigured = 1, Standby = 2, Active = 3 };

const char* FailoverStateName(FailoverState state);

class IFailoverService {
 public:
  virtual ~IFailoverService() = default;
  virtual bool Start(bool primary) = 0;
  virtual void Stop() = 0;
  virtual FailoverState LocalState() const = 0;
  virtual void SetLocalState(FailoverState state) = 0;
  virtual bool IsResetRequested() const = 0;
  virtual void ClearResetRequest() = 0;
};

// A server without a failover partner: ACTIVE from the moment it starts,
// as a primary with no secondary configured becomes.
class CStandAloneFailover final : public IFailoverService {
 public:
  bool Start(bool primary) override;
  void Stop() override;
  FailoverState LocalState() const override { return m_local.load(std::memory_order_acquire); }
  void SetLocalState(FailoverState state) override { m_local.store(state, std::memory_order_release); }
  bool IsResetRequested() const override { return m_resetRequested.load(std::memory_order_acquire); }
  void ClearResetRequest() override { m_resetRequested.store(false, std::memory_order_release); }
  // Tests play the partner: hand over or ask for a reset.
  void RequestReset() { m_resetRequested.store(true, std::memory_order_release); }

 private:
  std::atomic<FailoverState> m_local{FailoverState::Unconfigured};
  std::atomic<bool> m_resetRequested{false};
};

}  // namespace orun
