/*
 * Gives connection threads an update service at any time: the installed one, or a default that
 * offers no update and merely traces requests. The setter's release store pairs with the getter's
 * acquire load, so a thread that sees a new service also sees it fully built.
 */
#include "server/services/ApplicationUpdateService.h"

#include <atomic>

#include "common/net/MessageCatalogue.h"
#include "common/log/Trace.h"

namespace orun {

namespace {

class CNoUpdates final : public IApplicationUpdateService {
 public:
  bool IsUpdateAvailable(std::uint32_t, std::uint32_t) override { return false; }
  void AnswerRequest(const std::string& peerText, std::uint16_t id, const std::uint8_t*, int length, std::uint32_t,
                     CMessageFifo&) override {
    TraceInfo(TraceCode(kTraceApplicationUpdate), "[%s] %s (Size: %d) ... no update service", peerText.c_str(),
              MessageName(id), length);
  }
};

// Holds no data, so one object can serve several connection threads at once.
CNoUpdates g_noUpdates;
std::atomic<IApplicationUpdateService*> g_service{nullptr};

}  // namespace

void SetApplicationUpdateService(IApplicationUpdateService* service) {
  g_service.store(service, std::memory_order_release);
}

IApplicationUpdateService& ApplicationUpdateService() {
  IApplicationUpdateService* service = g_service.load(std::memory_order_acquire);
  return service != nullptr ? *service : g_noUpdates;
}

}  // namespace orun
