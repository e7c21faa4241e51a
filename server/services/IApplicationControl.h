#pragma once
// What threads other than the application thread may ask of the running
// application: a restart of the server after a pause, the server's own
// address and its start time. CApplication publishes itself while it lives; without it (tests,
// tools) the stand-in counts the restart requests and knows the address it
// is given.
//
// Threads: any thread; the published pointer and the stand-in's figures are
// atomics.
#include <atomic>
#include <cstdint>

namespace orun {

class IApplicationControl {
 public:
  static constexpr std::uint16_t kRestartPauseNowMs = 0;
  static constexpr std::uint16_t kRestartPauseOptionsMs = 1000;

  virtual ~IApplicationControl() = default;
  // The pause is waited before the server threads stop.
  virtual void RequestRestart(std::uint16_t pauseMs) = 0;
  // Host order; 0 while none is chosen.
  virtual std::uint32_t ServerAddress() const = 0;
  // Seconds since 1970 at the start of the current preparation pass; 0 before.
  virtual std::int64_t StartTime() const = 0;
};

class CStandInApplicationControl final : public IApplicationControl {
 public:
  void RequestRestart(std::uint16_t pauseMs) override;
  std::uint32_t ServerAddress() const override { return m_address.load(std::memory_order_acquire); }
  std::int64_t StartTime() const override { return 0; }

  void SetServerAddress(std::uint32_t address) { m_address.store(address, std::memory_order_release); }
  int RestartRequests() const { return m_restarts.load(std::memory_order_acquire); }
  std::uint16_t LastPauseMs() const { return m_lastPauseMs.load(std::memory_order_acquire); }

 private:
  std::atomic<std::uint32_t> m_address{0};
  std::atomic<int> m_restarts{0};
  std::atomic<std::uint16_t> m_lastPauseMs{0};
};

// The running application, or the process's stand-in while none is published.
IApplicationControl& ApplicationControl();
CStandInApplicationControl& StandInApplicationControl();
// Null returns to the stand-in; Unpublish clears only the given control.
void PublishApplicationControl(IApplicationControl* control);
void UnpublishApplicationControl(IApplicationControl* control);

}  // namespace orun
