/*
 * Builds, at compile time, a 256-entry array from virtual-key codes to X keysyms, and answers
 * lookups from it. Codes that run in step with their keysyms are filled by loops, and the rest
 * come from a list of pairs. Entries that neither fills stay 0, which is also the answer for a
 * code outside the array, so a caller has one value to test for "no key".
 */
#include "platform/keygrab/VirtualKeyTable.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>

namespace orun {

namespace {

// One irregular code and its keysym. The code is used directly as an array index, so it must lie
// in 0 to 255. Two codes may share a keysym, as 0x2A and 0x2C do.
struct KeyPair {
  int virtualKey;
  std::uint32_t keysym;
};

// Codes whose keys are not letters, digits, keypad digits or function keys,
// which follow their own runs below.
constexpr KeyPair kPairs[] = {
    {0x08, XK_BackSpace},   {0x09, XK_Tab},          {0x0C, XK_Clear},       {0x0D, XK_Return},
    {0x13, XK_Pause},       {0x14, XK_Caps_Lock},    {0x1B, XK_Escape},      {0x20, XK_space},
    {0x21, XK_Prior},       {0x22, XK_Next},         {0x23, XK_End},         {0x24, XK_Home},
    {0x25, XK_Left},        {0x26, XK_Up},           {0x27, XK_Right},       {0x28, XK_Down},
    {0x29, XK_Select},      {0x2A, XK_Print},        {0x2B, XK_Execute},     {0x2C, XK_Print},
    {0x2D, XK_Insert},      {0x2E, XK_Delete},       {0x2F, XK_Help},        {0x5D, XK_Menu},
    {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},       {0x6C, XK_KP_Separator}, {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal},  {0x6F, XK_KP_Divide},    {0x90, XK_Num_Lock},    {0x91, XK_Scroll_Lock},
    {0xA6, XF86XK_Back},    {0xA7, XF86XK_Forward}, {0xA8, XF86XK_Refresh}, {0xA9, XF86XK_Stop},
    {0xAA, XF86XK_Search},  {0xAB, XF86XK_Favorites}, {0xAC, XF86XK_HomePage}, {0xAD, XF86XK_AudioMute},
    {0xAE, XF86XK_AudioLowerVolume}, {0xAF, XF86XK_AudioRaiseVolume}, {0xB0, XF86XK_AudioNext},
    {0xB1, XF86XK_AudioPrev}, {0xB2, XF86XK_AudioStop}, {0xB3, XF86XK_AudioPlay}, {0xB4, XF86XK_Mail},
    {0xBA, XK_semicolon},   {0xBB, XK_equal},        {0xBC, XK_comma},       {0xBD, XK_minus},
    {0xBE, XK_period},      {0xBF, XK_slash},        {0xC0, XK_grave},       {0xDB, XK_bracketleft},
    {0xDC, XK_backslash},   {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},  {0xE2, XK_less},
};

// Each run adds the same offset on both sides: 0x74 is 0x70 + 4, so it gets XK_F1 + 4, which is
// XK_F5. Letters map to the lower-case keysyms, so 0x41 gives XK_a.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (int i = 0; i < 10; ++i) {
    table[0x30 + i] = XK_0 + i;
    table[0x60 + i] = XK_KP_0 + i;
  }
  for (int i = 0; i < 26; ++i) table[0x41 + i] = XK_a + i;
  for (int i = 0; i < 24; ++i) table[0x70 + i] = XK_F1 + i;
  for (const KeyPair& pair : kPairs) table[pair.virtualKey] = pair.keysym;
  return table;
}

// Being constexpr, the table needs no start-up code, and a pair whose code falls outside the array
// stops the build.
constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

// The range is checked before the cast, because -1 would otherwise become a huge index.
std::uint32_t VirtualKeyToKeysym(int virtualKey) {
  return virtualKey >= 0 && virtualKey < 256 ? kTable[static_cast<std::size_t>(virtualKey)] : 0;
}

}  // namespace orun
