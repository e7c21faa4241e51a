#include "audio/DeviceChoices.h"

namespace orun {

bool AddFilterToComboBoxWithMoniker(const std::string& name, EndpointReference reference, CDeviceChoices& box) {
  const std::size_t end = name.find_last_not_of(" \t");
  if (end == std::string::npos) return false;
  box.m_items.push_back(DeviceChoice{name.substr(0, end + 1), std::move(reference)});
  return true;
}

void ReleaseComboBoxMonikers(CDeviceChoices& box) { box.m_items.clear(); }

}  // namespace orun
