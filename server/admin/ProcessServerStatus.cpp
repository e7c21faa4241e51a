/*
 * Answers each status question by asking the process-wide services at the moment of the call. The
 * one shared object stores no figures, so nothing in it can go stale.
 */
#include "server/admin/ProcessServerStatus.h"

#include "common/base/CCpuUsage.h"
#include "platform/LocalTime.h"
#include "server/services/IApplicationControl.h"
#include "server/failover/CFailoverState.h"
#include "server/links/ProcessTrunkingStatus.h"

namespace orun {
namespace {

class CProcessServerStatus final : public IServerStatus {
 public:
  std::int64_t UpTimeSeconds() const override {
    // An unset start, or a clock set back behind it, gives 0: start 1000 with now 990 yields 0,
    // with now 1060 it yields 60.
    const std::int64_t start = ApplicationControl().StartTime();
    const std::int64_t now = CalendarTimeNow();
    return start > 0 && now > start ? now - start : 0;
  }
  ProcessorLoad Load() const override {
    ProcessorLoad load;
    CpuUsage().GetUsage(load.systemPercent, load.processPercent);
    return load;
  }
  int FailoverStatus() const override {
    const CFailoverState* state = PublishedFailoverState();
    return state ? state->GetFailoverStatus() : 0;
  }
  const ITrunkingStatus& Trunking() const override { return ProcessTrunkingStatus(); }
};

}  // namespace

const IServerStatus& ProcessServerStatus() {
  static const CProcessServerStatus status;
  return status;
}

}  // namespace orun
