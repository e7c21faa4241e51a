#pragma once
// The primary's end of the failover link, on the link it opens to its
// secondary. Handler (protocol) states:
//   0 connected -> sends APPLICATION_ID -> 1 identification sent
//   1 + the secondary's APPLICATION_COMPATIBILITY_REQUEST ->
//       2 the secondary needs an update (the update service has one for it)
//       3 compatible: 7001 every 1,000 ms, each answered by a 7002
//       4 incompatible: the link is closed
//  -1 closing
// The failover thread owns this handler for its whole run and reuses it for
// every link; the link's connection thread does not delete it.
//
// Threads: as CFailoverConnectionHandler. IsConnected, ConnectCount and
// DisconnectCount may be read by the failover thread.
#include <atomic>
#include <cstdint>

#include "common/base/CTimeout.h"
#include "server/failover/CFailoverConnectionHandler.h"

namespace orun {

inline constexpr std::uint32_t kFailoverStatusIntervalMs = 1000;

class CPrimaryFailoverConnectionHandler final : public CFailoverConnectionHandler {
 public:
  explicit CPrimaryFailoverConnectionHandler(CFailoverState& state) : CFailoverConnectionHandler(state) {}

  void OnConnected() override;
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void ProcessState() override;
  void OnIdle() override;
  void OnDisconnected() override;
  int TimedWorkDueWithinMs() const override;

  // Links this handler has served so far (OnConnected raises it).
  std::uint32_t ConnectCount() const { return m_connects.load(std::memory_order_acquire); }
  // Links that have ended so far, raised before the failover thread is woken
  // (IsConnected turns false only after the wake, so it cannot tell the
  // woken thread that the link is gone).
  std::uint32_t DisconnectCount() const { return m_disconnects.load(std::memory_order_acquire); }

 private:
  void JudgeSecondary(const std::uint8_t* payload, int length);

  CTimeout m_statusTimer;  // connection thread only; inactive counts as expired
  std::atomic<std::uint32_t> m_connects{0};
  std::atomic<std::uint32_t> m_disconnects{0};
};

}  // namespace orun
