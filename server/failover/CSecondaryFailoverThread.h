#pragma once
// The secondary's failover course: it listens on its failover port for its
// primary (and only it) and follows the link:
//   - link up: the primary's reports drive the evaluation; an ACTIVE
//     secondary hands the service back when the failback timer falls due;
//   - link lost while standing by: after FAILOVER_ACTIVATION_DELAY seconds
//     (at once for 0) the primary counts as gone, and the secondary takes
//     over; a link back within the delay keeps it standing by;
//   - restarted after having been ACTIVE (stored state 3) and no primary
//     within 20 s: it reads its configuration file again (through the
//     application thread) and, when that works, turns ACTIVE alone.
//
// Threads: as CFailoverThread. The listener is this thread's; the link's
// handler is made by the listener's factory and counted in the failover
// family, which this thread shuts down when it stops.
#include <cstdint>
#include <memory>

#include "server/failover/CFailoverThread.h"

namespace orun {

class CListeningThread;

inline constexpr std::uint32_t kStandAloneDelayMs = 20000;

class CSecondaryFailoverThread final : public CFailoverThread {
 public:
  CSecondaryFailoverThread(const FailoverSettings& settings, IServerRegistry* registry);
  ~CSecondaryFailoverThread() override;

  // The failover port listened on; 0 until listening (tests).
  std::uint16_t ListeningPort() const;

 protected:
  void Thread() override;

 private:
  void StartListener();
  void StopListener();
  void WhileUnlinked();
  void WhileLinked();
  void OnLinkLost();
  void ActivateAlone();

  IServerRegistry* const m_registry;
  std::unique_ptr<CListeningThread> m_listener;
  std::atomic<CListeningThread*> m_publishedListener{nullptr};
  CTimeout m_standAlone;
  CTimeout m_activation;
  bool m_connected = false;
  std::uint32_t m_seenLinkUps = 0;
};

}  // namespace orun
