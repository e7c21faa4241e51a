/*
 * Sorts a byte count into one of three bands, silent up to 18,000,000, a warning up to 20,000,000
 * and an error beyond, so one call logs one line at most.
 */
#include "server/config/ConfigurationTextSize.h"

#include "common/log/ActivityLog.h"

namespace orun {

void ReportConfigurationTextSize(std::size_t bytes) {
  if (bytes > kConfigurationTextLimitBytes) {
    LogActivity("***ERROR*** Configuration Data exceeds maximum size (%d > %d)!", static_cast<int>(bytes),
                static_cast<int>(kConfigurationTextLimitBytes));
  } else if (bytes > kConfigurationTextWarningBytes) {
    LogActivity("***WARNING*** Configuration Data within 10%% of maximum size!");
  }
}

}  // namespace orun
