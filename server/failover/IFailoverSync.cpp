/*
 * Holds the process-wide sync object behind an atomic pointer and hands out a fallback while none
 * is installed, so callers need no null test.
 */
#include "server/failover/IFailoverSync.h"

#include <atomic>

#include "common/log/Trace.h"
#include "server/failover/FailoverMessages.h"

namespace orun {

namespace {

// OnPartnerStatus is not overridden, so the empty body of the base class serves.
class CStatusOnlySync final : public IFailoverSync {
 public:
  void OnLinkUp(CMessageFifo&, CFailoverState&) override {}
  void OnLinkDown() override {}
  void OnIdle(bool) override {}
  void SendFullConfiguration() override {
    TracePrint("[Failover]: Full configuration transfer not available in this build");
  }
  void OnPartnerMessage(const std::string& peerText, std::uint16_t id, std::uint16_t, const std::uint8_t*,
                        int length) override {
    TracePrint("[%s] [Failover]: %s (Size: %d) not stored in this build", peerText.c_str(), FailoverMessageName(id),
               length);
  }
};

CStatusOnlySync g_statusOnly;
std::atomic<IFailoverSync*> g_sync{nullptr};

}  // namespace

// The release store pairs with the acquire load in FailoverSync: a thread that sees the pointer
// also sees the object fully built.
void SetFailoverSync(IFailoverSync* sync) { g_sync.store(sync, std::memory_order_release); }

IFailoverSync& FailoverSync() {
  IFailoverSync* sync = g_sync.load(std::memory_order_acquire);
  return sync != nullptr ? *sync : g_statusOnly;
}

}  // namespace orun
