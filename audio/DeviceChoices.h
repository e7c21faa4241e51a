#pragma once
// The items of a device choice box without the toolkit: names as shown and
// the device reference of each. A window mirrors these items in their order.
// A sorted box places each added name as a sorted list box does (ignoring
// case); items inserted at a position stay where they were put.
//
// Threads: the window's thread.
#include <cstddef>
#include <string>
#include <vector>

#include "audio/CFilterList.h"

namespace orun {

struct DeviceChoice {
  std::string name;
  EndpointReference reference;
  bool operator==(const DeviceChoice&) const = default;
};

class CDeviceChoices {
 public:
  explicit CDeviceChoices(bool sorted = false) : m_sorted(sorted) {}

  const std::vector<DeviceChoice>& Items() const { return m_items; }
  bool Sorted() const { return m_sorted; }

  // At position (clamped to the end), whatever the order.
  void InsertAt(std::size_t position, DeviceChoice item);
  // Ignored outside the items.
  void RemoveAt(std::size_t index);
  // The first item whose name equals name exactly, else -1.
  int FindExact(const std::string& name) const;

 private:
  friend bool AddFilterToComboBoxWithMoniker(const std::string& name, EndpointReference reference, CDeviceChoices& box);
  friend void ReleaseComboBoxMonikers(CDeviceChoices& box);

  std::vector<DeviceChoice> m_items;
  bool m_sorted = false;
};

// Adds a name without its trailing blanks, keeping the reference as the
// item's data: at the end, or in its sorted place. An empty (or all-blank)
// name is skipped: false.
bool AddFilterToComboBoxWithMoniker(const std::string& name, EndpointReference reference, CDeviceChoices& box);
// Drops every item's reference and empties the box.
void ReleaseComboBoxMonikers(CDeviceChoices& box);

// Case-insensitive (ASCII) comparisons the device lists use; LessIgnoringCase
// is the order of every sorted choice list.
bool LessIgnoringCase(const std::string& a, const std::string& b);
bool EqualsIgnoringCase(const std::string& a, const std::string& b);
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix);

}  // namespace orun
