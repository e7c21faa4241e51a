/*
 * Counts all names first, then renames the shared ones in place.
 */
#include "audio/ChannelNames.h"

#include <map>
#include <set>

namespace orun {

void MakeChannelNamesUnique(std::vector<std::string>& names) {
  std::map<std::string, int> uses;
  for (const std::string& name : names) ++uses[name];
  // Holds the original names too: Mic, Mic, Mic (#1) becomes Mic (#2), Mic (#3), Mic (#1).
  std::set<std::string> taken(names.begin(), names.end());
  std::map<std::string, int> nextNumber;
  for (std::string& name : names) {
    if (uses[name] < 2) continue;
    int& k = nextNumber.try_emplace(name, 1).first->second;
    std::string numbered;
    do {
      numbered = name + " (#" + std::to_string(k++) + ")";
    } while (taken.count(numbered));
    taken.insert(numbered);
    name = numbered;
  }
}

}  // namespace orun
