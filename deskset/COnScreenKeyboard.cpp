/*
 * Keeps the keys as one table in id order and turns a press into calls on the view. The focus
 * handlers choose the edit that presses go to and show or hide the group; Press then looks the key
 * up by its id and types, erases or shifts. The shift state and the run of Shift presses are held
 * here, while the text and the caret stay with the view.
 */
#include "deskset/COnScreenKeyboard.h"

namespace orun {
namespace {

constexpr int kLeftShiftId = 2048;
constexpr int kRightShiftId = 2049;
constexpr int kBackspaceId = 2051;

// A US keyboard's rows, left to right; Space types a blank.
constexpr std::array<OnScreenKey, COnScreenKeyboard::kKeyCount> kKeys{{
    {2001, "`", "~"},   {2002, "1", "!"},  {2003, "2", "@"},  {2004, "3", "#"},  {2005, "4", "$"},
    {2006, "5", "%"},   {2007, "6", "^"},  {2008, "7", "&"},  {2009, "8", "*"},  {2010, "9", "("},
    {2011, "0", ")"},   {2012, "-", "_"},  {2013, "=", "+"},  {2014, "q", "Q"},  {2015, "w", "W"},
    {2016, "e", "E"},   {2017, "r", "R"},  {2018, "t", "T"},  {2019, "y", "Y"},  {2020, "u", "U"},
    {2021, "i", "I"},   {2022, "o", "O"},  {2023, "p", "P"},  {2024, "[", "{"},  {2025, "]", "}"},
    {2026, "\\", "|"},  {2027, "a", "A"},  {2028, "s", "S"},  {2029, "d", "D"},  {2030, "f", "F"},
    {2031, "g", "G"},   {2032, "h", "H"},  {2033, "j", "J"},  {2034, "k", "K"},  {2035, "l", "L"},
    {2036, ";", ":"},   {2037, "'", "\""}, {2038, "z", "Z"},  {2039, "x", "X"},  {2040, "c", "C"},
    {2041, "v", "V"},   {2042, "b", "B"},  {2043, "n", "N"},  {2044, "m", "M"},  {2045, ",", "<"},
    {2046, ".", ">"},   {2047, "/", "?"},  {2048, "Shift", "Shift"}, {2049, "Shift", "Shift"},
    {2050, "Space", "Space"}, {2051, "Bkspc", "Bkspc"},
}};
constexpr int kSpaceId = 2050;

// Press finds an entry at keyId - kFirstKeyId, so 2014 reads entry 13, the q. A gap or a swapped
// row would type the wrong character, hence the check at build time.
static_assert([] {
  for (int i = 0; i < COnScreenKeyboard::kKeyCount; ++i)
    if (kKeys[static_cast<std::size_t>(i)].id != COnScreenKeyboard::kFirstKeyId + i) return false;
  return true;
}(), "keys are listed in id order without gaps");

}  // namespace

const std::array<OnScreenKey, COnScreenKeyboard::kKeyCount>& COnScreenKeyboard::Keys() { return kKeys; }

OnScreenKeyKind COnScreenKeyboard::KindOf(int keyId) {
  if (keyId == kLeftShiftId || keyId == kRightShiftId) return OnScreenKeyKind::Shift;
  if (keyId == kBackspaceId) return OnScreenKeyKind::Backspace;
  return OnScreenKeyKind::Text;
}

void COnScreenKeyboard::Attach() { Relabel(); }

void COnScreenKeyboard::OnEditFocused(int editId) {
  m_target = editId;
  Show(true);
}

void COnScreenKeyboard::OnOtherFocused() {
  m_target = kNoTarget;
  Show(false);
}

void COnScreenKeyboard::Press(int keyId) {
  // The range check keeps the table index within 0 to 50. Without a target even Shift does nothing
  // and is not counted.
  if (keyId < kFirstKeyId || keyId >= kFirstKeyId + kKeyCount || m_target == kNoTarget) return;
  m_view.FocusEdit(m_target);
  switch (KindOf(keyId)) {
    case OnScreenKeyKind::Shift:
      // The tenth press cancels before the shift state flips; the nine before it have each toggled
      // it.
      if (++m_shiftPresses >= kShiftsThatCancel) {
        m_view.CancelDialog();
        return;
      }
      // Shift locks: it holds for all following keys until it is pressed again.
      m_shifted = !m_shifted;
      Relabel();
      return;
    case OnScreenKeyKind::Backspace:
      m_view.EraseIn(m_target);
      break;
    case OnScreenKeyKind::Text: {
      const OnScreenKey& key = kKeys[static_cast<std::size_t>(keyId - kFirstKeyId)];
      // Space is tested first because its table text is the word on the key, not what it types.
      m_view.TypeInto(m_target, keyId == kSpaceId ? " " : m_shifted ? key.shiftText : key.text);
      break;
    }
  }
  // Only text and Backspace get here, so nine Shifts, a letter and another Shift do not cancel.
  m_shiftPresses = 0;
}

void COnScreenKeyboard::Show(bool shown) {
  if (shown == m_shown) return;
  m_shown = shown;
  m_view.ShowKeyboard(shown);
}

void COnScreenKeyboard::Relabel() {
  for (const OnScreenKey& key : kKeys) m_view.SetKeyLabel(key.id, m_shifted ? key.shiftText : key.text);
}

}  // namespace orun
