#pragma once
// Finds what a key of SystemConfiguration.txt means: each reader lists the
// keys it knows (the names of ConfigFileKeys.h, older ones included) with
// what it does for each, and looks a line's key up in one hash lookup
// instead of comparing it with every name in turn.
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "server/config/ConfigWordTables.h"

namespace orun {

template <typename Id>
class CKeyLookup {
 public:
  CKeyLookup(std::initializer_list<std::pair<const char*, Id>> keys) {
    for (const auto& [name, id] : keys) m_ids.emplace(name, id);
  }
  // False for a key that is not listed (or not ASCII, which no key is).
  bool Find(std::u16string_view key, Id& id) const {
    char narrow[80];
    std::size_t length = 0;
    if (!NarrowAscii(key, narrow, sizeof narrow, length)) return false;
    const auto it = m_ids.find(std::string_view(narrow, length));
    if (it == m_ids.end()) return false;
    id = it->second;
    return true;
  }

 private:
  std::unordered_map<std::string_view, Id> m_ids;
};

}  // namespace orun
