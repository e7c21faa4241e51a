#pragma once
// The handler every family's creation function returns until the family's
// real handler exists: it accepts the link, answers nothing, and closes it
// when its family shuts down. It is counted in its family for its whole life.
//
// Threads: as CConnectionHandler; the constructor and destructor run on the
// connection thread that owns it.
#include <atomic>
#include <cstdint>

#include "common/link/CConnectionHandler.h"
#include "server/link/CHandlerFamily.h"

namespace orun {

class CStandInConnectionHandler final : public CConnectionHandler {
 public:
  // The caller has entered the family; the destructor leaves it.
  explicit CStandInConnectionHandler(CHandlerFamily& family) : m_family(family) {}
  ~CStandInConnectionHandler() override { m_family.Leave(); }

  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void ProcessState() override;

  // Messages received so far (tests read it through the handler they keep).
  int ReceivedCount() const { return m_received.load(std::memory_order_acquire); }

 private:
  CHandlerFamily& m_family;
  std::atomic<int> m_received{0};
};

// The creation functions of the families still served by the stand-in: a
// new handler counted in its family, or null while the family is shutting
// down (or memory is short; traced). The client family's is
// server/link/CClientConnectionHandler.h, the failover family's
// server/failover/CSecondaryFailoverConnectionHandler.h.
CConnectionHandler* CreateDudurovUdivoradozaConnectionHandler();

}  // namespace orun
