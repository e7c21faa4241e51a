#pragma once
// The hot key dialog's values without its toolkit: the key (a virtual-key
// code, 0 none) and the Alt, Control and Shift flags, taken from and given
// back to an entry's 16-bit hot key. The key list is the whole key table
// in order; a stored code the table lacks shows no selection and is kept
// until a key is chosen or Clear is pressed.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

class CHotKeySelection {
 public:
  // hotkey: the entry's value (code in the low byte, modifiers in the high one).
  explicit CHotKeySelection(std::uint16_t hotkey);

  // The key names in list order.
  static std::vector<std::string> KeyNames();
  // The list item of the key, -1 when the key is 0 or not in the table.
  int SelectedItem() const;
  // A new selection in the list.
  void SelectItem(int item);
  bool Alt() const { return m_alt; }
  bool Control() const { return m_control; }
  bool Shift() const { return m_shift; }
  void SetAlt(bool on) { m_alt = on; }
  void SetControl(bool on) { m_control = on; }
  void SetShift(bool on) { m_shift = on; }
  void Clear();
  int Key() const { return m_key; }

  // The entry's hot key after OK: the key and modifier bits 0-2 replaced,
  // bits 3-7 of the modifier byte kept from the value given at opening.
  std::uint16_t HotKey() const;

 private:
  int m_key;
  std::uint8_t m_keptModifiers;
  bool m_alt, m_control, m_shift;
};

}  // namespace orun
