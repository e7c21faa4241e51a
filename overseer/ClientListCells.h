#pragma once
// The client list's columns: headers and first widths by trunking kind and
// telephone interface, each row's cell texts, the width a row needs for a
// column hidden so far, and the comparisons its header clicks sort by.
//
// Threads: the user-interface thread (the store's).
#include <string>

namespace orun {

class CConsoleStore;
enum class TrunkingKind;

constexpr int kClientListColumns = 18;
// Passwords never show in clear.
inline constexpr const char* kHiddenPassword = "********";

struct ClientListFacts {
  TrunkingKind trunking{};
  bool telephoneInterface = false;
};

struct ClientListColumn {
  const char* header;
  int width;  // pixels; 0 hides the column
};

ClientListColumn ClientListColumnOf(int column, const ClientListFacts& facts);
// Column `column` of the client's row; the fallback texts for a client whose label vanished.
std::string ClientCellText(const CConsoleStore& store, int client, int column, const ClientListFacts& facts);
// The width a hidden column takes once this client's row needs it; 0 when it needs none.
int ClientCellWidthNeeded(const CConsoleStore& store, int client, int column);
// Negative, 0 or positive as client a sorts before, with or after client b by the column.
int CompareClients(const CConsoleStore& store, int a, int b, int column);

}  // namespace orun
