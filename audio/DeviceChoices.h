#pragma once
// The items of a device choice box without the toolkit: names as shown and
// the device reference of each. A window mirrors these items.
//
// Threads: the window's thread.
#include <string>
#include <vector>

#include "audio/CFilterList.h"

namespace orun {

struct DeviceChoice {
  std::string name;
  EndpointReference reference;
};

class CDeviceChoices {
 public:
  const std::vector<DeviceChoice>& Items() const { return m_items; }

 private:
  friend bool AddFilterToComboBoxWithMoniker(const std::string& name, EndpointReference reference, CDeviceChoices& box);
  friend void ReleaseComboBoxMonikers(CDeviceChoices& box);

  std::vector<DeviceChoice> m_items;
};

// Adds a name without its trailing blanks, keeping the reference as the
// item's data. An empty (or all-blank) name is skipped: false.
bool AddFilterToComboBoxWithMoniker(const std::string& name, EndpointReference reference, CDeviceChoices& box);
// Drops every item's reference and empties the box.
void ReleaseComboBoxMonikers(CDeviceChoices& box);

}  // namespace orun
