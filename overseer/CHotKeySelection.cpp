/*
 * Splits a 16-bit hot key into key code, three flags and the remaining modifier bits, and HotKey
 * joins them again. Each edit touches only its own part, so an unedited value comes back
 * unchanged.
 */
#include "overseer/CHotKeySelection.h"

#include "overseer/HotKeyTable.h"

namespace orun {
namespace {

constexpr std::uint8_t kModifierBits = kHotKeyAlt | kHotKeyControl | kHotKeyShift;

}  // namespace

CHotKeySelection::CHotKeySelection(std::uint16_t hotkey)
    : m_key(hotkey & 0xFF),
      m_keptModifiers(static_cast<std::uint8_t>((hotkey >> 8) & ~kModifierBits)),
      m_alt((hotkey >> 8) & kHotKeyAlt),
      m_control((hotkey >> 8) & kHotKeyControl),
      m_shift((hotkey >> 8) & kHotKeyShift) {}

std::vector<std::string> CHotKeySelection::KeyNames() {
  std::vector<std::string> names;
  for (const HotKeyName& key : HotKeyNames()) names.emplace_back(key.name);
  return names;
}

int CHotKeySelection::SelectedItem() const {
  if (m_key == 0) return -1;
  const HotKeyName* key = LookUpHotKey(m_key, true);
  // The pointer distance is the list index, which relies on the lookup returning an entry of this
  // same table.
  return key == nullptr ? -1 : static_cast<int>(key - HotKeyNames().data());
}

void CHotKeySelection::SelectItem(int item) {
  if (item >= 0 && item < static_cast<int>(HotKeyNames().size())) m_key = HotKeyNames()[item].code;
}

void CHotKeySelection::Clear() {
  // The kept modifier bits are left alone: with 0x08 kept, HotKey gives 0x0800 after Clear.
  m_key = 0;
  m_alt = m_control = m_shift = false;
}

std::uint16_t CHotKeySelection::HotKey() const {
  const int modifiers = m_keptModifiers | (m_alt ? kHotKeyAlt : 0) | (m_control ? kHotKeyControl : 0) |
                        (m_shift ? kHotKeyShift : 0);
  return static_cast<std::uint16_t>(m_key | modifiers << 8);
}

}  // namespace orun
