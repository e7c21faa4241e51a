#pragma once
// The primary's failover course: it connects to its configured secondary's
// failover port, and while the link is up its handler polls the secondary's
// status; link failures are retried for ever (10 s after a failed connect,
// 5 s after a lost link) and only the first failure of a series is logged.
// Without a secondary, or without a link to it, an unconfigured primary
// turns ACTIVE.
//
// Threads: as CFailoverThread. The handler is this object's and serves one
// link at a time; that link's connection thread deletes itself.
#include <cstdint>

#include "server/failover/CFailoverThread.h"
#include "server/failover/CPrimaryFailoverConnectionHandler.h"

namespace orun {

inline constexpr std::uint32_t kFailoverConnectRetryMs = 10000;
inline constexpr std::uint32_t kFailoverLinkLostRetryMs = 5000;
inline constexpr std::uint32_t kNoSecondaryRetryMs = 5000;
// The link's buffers: a whole configuration goes over it.
inline constexpr int kFailoverLinkBufferBytes = 500000;

class CPrimaryFailoverThread final : public CFailoverThread {
 public:
  CPrimaryFailoverThread(const FailoverSettings& settings, IServerRegistry* registry);

 protected:
  void Thread() override;

 private:
  void TryToConnect();
  void OnLinkLost();
  void ActivateWhenUnconfigured();

  CPrimaryFailoverConnectionHandler m_handler;
  CTimeout m_retry;  // inactive: due at once
  bool m_connected = false;
  std::uint32_t m_disconnectsBeforeLink = 0;  // the handler's DisconnectCount when the link began
  int m_failures = 0;
};

}  // namespace orun
