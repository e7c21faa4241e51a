#pragma once
// The entries of the system status resource, in their order, each a key
// with a text and a severity ("NORMAL", "WARNING", "ERROR", "INFORMATION"),
// from the system status figures and the count of configured clients.
//
// Threads: pure.
#include <string>
#include <vector>

#include "server/admin/SystemStatusFigures.h"

namespace orun {

struct SystemStatusEntry {
  const char* key;
  std::string text;
  const char* status;
};

std::vector<SystemStatusEntry> MakeSystemStatusEntries(const SystemStatusFigures& figures, int configuredClients);

// The body: "[", "{", each entry as "KEY": and its {"TEXT", "STATUS"} object on
// lines of their own, "}", "]".
std::string SystemStatusText(const std::vector<SystemStatusEntry>& entries);

}  // namespace orun
