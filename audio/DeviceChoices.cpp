/*
 * Keeps the items of a choice box and the case-folding comparisons that order them. Names added
 * through AddFilterToComboBoxWithMoniker are trimmed and, in a sorted box, placed by
 * LessIgnoringCase; InsertAt bypasses both steps. Each name travels with its reference in one
 * item, so inserting or removing cannot separate them.
 */
#include "audio/DeviceChoices.h"

#include <algorithm>
#include <cctype>

namespace orun {
namespace {

// tolower is undefined for negative values other than EOF, which a plain char above 127 can be,
// hence the cast.
int Folded(char c) { return std::tolower(static_cast<unsigned char>(c)); }

}  // namespace

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Folded(x) < Folded(y); });
}

void CDeviceChoices::InsertAt(std::size_t position, DeviceChoice item) {
  const std::size_t at = std::min(position, m_items.size());
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

void CDeviceChoices::RemoveAt(std::size_t index) {
  if (index < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

int CDeviceChoices::FindExact(const std::string& name) const {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    // Case counts here, unlike in the sort order: Headset and headset are different names.
    if (m_items[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool AddFilterToComboBoxWithMoniker(const std::string& name, EndpointReference reference, CDeviceChoices& box) {
  // Only spaces and tabs at the end are cut; npos covers both the empty and the all-blank name.
  const std::size_t end = name.find_last_not_of(" \t");
  if (end == std::string::npos) return false;
  DeviceChoice item{name.substr(0, end + 1), std::move(reference)};
  auto at = box.m_items.end();
  if (box.m_sorted) {
    // After equal names, as a sorted list box adds them.
    at = std::upper_bound(box.m_items.begin(), box.m_items.end(), item,
                          [](const DeviceChoice& a, const DeviceChoice& b) { return LessIgnoringCase(a.name, b.name); });
  }
  box.m_items.insert(at, std::move(item));
  return true;
}

void ReleaseComboBoxMonikers(CDeviceChoices& box) { box.m_items.clear(); }

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  // With equal lengths, the prefix test compares the whole text.
  return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Folded(text[i]) != Folded(prefix[i])) return false;
  }
  return true;
}

}  // namespace orun
