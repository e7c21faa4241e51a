#pragma once
// The three reports' texts from what their walks collected: party line
// membership, selector assignments and connection status, each headed by
// the console's local time, month first.
//
// Threads: the user-interface thread (the store is read).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/records/SelectorBlock.h"
#include "platform/LocalTime.h"

namespace orun {

class CConsoleStore;

// "%02d/%02d/%02d %02d:%02d:%02d": month, day, year, hour, minute, second.
std::string ReportDate(const LocalTime& when);

// Member client indexes of each party line number 0-49, in the order found.
using PartyLineMembers = std::array<std::vector<int>, 50>;
std::string PartyLineMembershipReport(const CConsoleStore& store, const PartyLineMembers& members,
                                      const LocalTime& when);

// Each client's selector count (layout entries included) and its entries.
struct ClientSelectors {
  int count = 0;
  std::vector<SelectorEntryInfo> entries;
};
std::string SelectorAssignmentsReport(const CConsoleStore& store, const std::map<int, ClientSelectors>& clients,
                                      const LocalTime& when);

// One row per client label of the store, sorted by family and name, from a
// client statistics answer (the server's record layout).
struct ConnectionStatusRow {
  int client = -1;
  int family = 0;
  std::array<std::string, 7> texts;  // type, client, description, state, duration, address, version
};
std::vector<ConnectionStatusRow> ConnectionStatusRows(const CConsoleStore& store, const std::uint8_t* answer,
                                                      std::size_t bytes);
std::string ConnectionStatusReport(const std::vector<ConnectionStatusRow>& rows, const LocalTime& when);

}  // namespace orun
