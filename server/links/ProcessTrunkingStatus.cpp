#include "server/links/ProcessTrunkingStatus.h"

#include "server/links/CDelecTrunkingThread.h"
#include "server/links/TelexTrunkingParts.h"

namespace orun {

namespace {

// Telex answers from the process's trunking parts; Delec answers from the
// running trunking thread, "not configured" while none runs.
class CProcessTrunkingStatus final : public ITrunkingStatus {
 public:
  TrunkingFigures Telex() const override { return TelexTrunkingFigures(ProcessTelexTrunking()); }
  TrunkingFigures Delec() const override {
    const CDelecTrunkingThread* thread = DelecTrunkingThread().load(std::memory_order_acquire);
    return thread ? thread->Figures() : TrunkingFigures{};
  }
};

}  // namespace

const ITrunkingStatus& ProcessTrunkingStatus() {
  static const CProcessTrunkingStatus status;
  return status;
}

}  // namespace orun
