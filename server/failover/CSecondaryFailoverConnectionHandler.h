#pragma once
// The secondary's end of the failover link, made by the failover port's
// handler factory for its primary (one at a time: a second link is refused
// and never touches the first one's link-up flag). It answers the
// primary's APPLICATION_ID with its own compatibility request, accepts a
// primary of 3.0.0-368 or later that its answer calls compatible (or
// updatable), and then answers every 7001 at once with a 7002.
//
// Threads: as CFailoverConnectionHandler; constructed and destroyed on the
// link's connection thread, counted in the failover family for its life.
#include <cstdint>

#include "server/failover/CFailoverConnectionHandler.h"
#include "server/services/ApplicationTable.h"

namespace orun {

class CSecondaryFailoverConnectionHandler final : public CFailoverConnectionHandler {
 public:
  // The caller has entered the failover family; the destructor leaves it.
  explicit CSecondaryFailoverConnectionHandler(CFailoverState& state) : CFailoverConnectionHandler(state) {}
  ~CSecondaryFailoverConnectionHandler() override;

  void OnConnected() override;
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void OnIdle() override;
  void OnDisconnected() override;

 private:
  void JudgePrimary(const std::uint8_t* payload, int length);
};

// The failover port's creation function: a handler for the running
// secondary's state, or null (no failover thread runs, another partner is
// linked, the family is shutting down, memory is short; traced).
CConnectionHandler* CreateFailoverConnectionHandler();
// The failover port's maker: that handler for the kind Failover, none for any other.
CConnectionHandler* MakeFailoverHandler(HandlerKind kind);

}  // namespace orun
