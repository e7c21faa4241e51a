#pragma once
// The labels a configuration file names: {reference, label id} for every
// label section met (and every label a legacy list made), so that a line
// naming a label by its reference finds its id. It is kept from one read of
// the file to the next: a later read updates the labels it knows.
//
// Threads: used by the thread that reads the configuration file.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orun {

class CLabelReferenceTable {
 public:
  // False (nothing changed) when the reference is already entered.
  bool Add(std::u16string_view reference, std::int16_t labelId);
  // The label id of a reference; -1 when the file names no such label.
  std::int16_t Find(std::u16string_view reference) const;
  bool Contains(std::u16string_view reference) const { return Find(reference) >= 0; }
  std::size_t Size() const { return m_ids.size(); }

 private:
  std::deque<std::u16string> m_names;  // stable storage behind the map's keys
  std::unordered_map<std::u16string_view, std::int16_t> m_ids;
};

}  // namespace orun
