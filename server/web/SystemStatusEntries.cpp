/*
 * Turns system figures into keyed entries, each with a display text and a severity, and writes
 * them as a JSON array holding one object. Helpers grade the figures that have a severity of their
 * own, while plain counts are added directly as information. The order of the vector is the order
 * of the members in the body, so MakeSystemStatusEntries decides the layout and SystemStatusText
 * only frames it.
 */
#include "server/web/SystemStatusEntries.h"

#include <cpprest/json.h>

#include <cstdio>

namespace orun {
namespace {

constexpr const char* kNormal = "NORMAL";
constexpr const char* kWarning = "WARNING";
constexpr const char* kError = "ERROR";
constexpr const char* kInformation = "INFORMATION";

// Every format may use only long conversions, at most three; unused arguments are ignored, and a
// text over 63 characters is cut.
std::string Format(const char* format, long a, long b = 0, long c = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

SystemStatusEntry UpTime(std::int64_t up) {
  if (up < 0) up = 0;
  const std::int64_t days = up / 86400;
  // Each part is the total in its unit less what the larger units cover: 93784 seconds are 1 day,
  // 26 - 24 = 2 hours and 1563 - 1560 = 3 minutes.
  const std::int64_t hours = up / 3600 - 24 * days;
  const std::int64_t minutes = up / 60 - 60 * (up / 3600);
  const char* status = kNormal;
  // Only the first hour is graded: an error below 2 minutes, a warning below 10.
  if (days == 0 && hours == 0) status = minutes < 2 ? kError : minutes < 10 ? kWarning : kNormal;
  return {"SYSTEM_UP_TIME", Format("%3ldd, %2ldh, %2ldm", static_cast<long>(days), static_cast<long>(hours),
                                   static_cast<long>(minutes)),
          status};
}

SystemStatusEntry Processor(const ProcessorLoad& load) {
  // The system's load alone sets the severity; the process's share is just shown in brackets.
  const char* status = load.systemPercent >= 80 ? kError : load.systemPercent >= 60 ? kWarning : kNormal;
  return {"PROCESSOR_UTILIZATION", Format("%ld (%ld)", load.systemPercent, load.processPercent), status};
}

SystemStatusEntry Failover(int failoverStatus) {
  switch (failoverStatus) {
    case 1: return {"FAILOVER_STATUS", "Not Configured", kInformation};
    case 2: return {"FAILOVER_STATUS", "PRIMARY ACTIVE, Secondary Off-line", kWarning};
    case 3: return {"FAILOVER_STATUS", "PRIMARY ACTIVE, Secondary Standby", kNormal};
    case 4: return {"FAILOVER_STATUS", "Primary off-line, SECONDARY ACTIVE", kError};
    case 5: return {"FAILOVER_STATUS", "Primary Standby, SECONDARY ACTIVE", kWarning};
    case 6: return {"FAILOVER_STATUS", "Primary off-line, SECONDARY ACTIVE without the primary's configuration", kError};
    default: return {"FAILOVER_STATUS", "?", kWarning};
  }
}

SystemStatusEntry Connections(int active, int configured) {
  // The quarter is rounded down: of 10 configured, 2 active are normal and 1 is a warning. Below 4
  // configured it is 0, so one active connection is enough.
  const char* status = active <= 0 ? kError : active >= configured / 4 ? kNormal : kWarning;
  return {"ACTIVE_CONNECTIONS", Format("%ld of %ld", active, configured), status};
}

SystemStatusEntry Trunking(TrunkingState state) {
  switch (state) {
    case TrunkingState::NotConfigured: return {"TRUNKING_STATUS", "Not Configured", kWarning};
    case TrunkingState::OffLine: return {"TRUNKING_STATUS", "Trunk Master Off-Line", kError};
    case TrunkingState::OnLine: return {"TRUNKING_STATUS", "Trunk Master On-Line", kNormal};
  }
  return {"TRUNKING_STATUS", "?", kWarning};
}

}  // namespace

std::vector<SystemStatusEntry> MakeSystemStatusEntries(const SystemStatusFigures& figures, int configuredClients) {
  std::vector<SystemStatusEntry> entries;
  entries.push_back(UpTime(figures.upTimeSeconds));
  entries.push_back(Processor(figures.load));
  // A status of 0 leaves the entry out altogether.
  if (figures.failoverStatus != 0) entries.push_back(Failover(figures.failoverStatus));
  entries.push_back(Connections(figures.activeConnections, configuredClients));
  entries.push_back({"ACTIVE_AUDIO_INPUTS", Format("%ld", figures.activeAudioInputs), kInformation});
  entries.push_back({"ACTIVE_AUDIO_OUTPUTS", Format("%ld", figures.activeAudioOutputs), kInformation});
  entries.push_back(Trunking(figures.telex.state));
  if (figures.telex.state == TrunkingState::OnLine)
    entries.push_back({"ACTIVE_TRUNKS", Format("%ld of %ld", figures.telex.inUse, figures.telex.defined), kInformation});
  return entries;
}

std::string SystemStatusText(const std::vector<SystemStatusEntry>& entries) {
  std::string body = "[\n{\n";
  bool first = true;
  for (const SystemStatusEntry& entry : entries) {
    if (!first) body += ",\n";
    first = false;
    // Keeps insertion order, so that TEXT comes before STATUS instead of being sorted after it.
    web::json::value object = web::json::value::object(true);
    object["TEXT"] = web::json::value::string(entry.text);
    object["STATUS"] = web::json::value::string(entry.status);
    body += '"';
    // Written without escaping, so a key must hold no quote or backslash.
    body += entry.key;
    body += "\":\n";
    body += object.serialize();
  }
  body += "\n}\n]\n";
  return body;
}

}  // namespace orun
