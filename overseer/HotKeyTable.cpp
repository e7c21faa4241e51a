/*
 * Holds the fixed table of key codes with their names and answers lookups in it. HotKeyText splits
 * a stored value into code and modifiers and uses the exact lookup for the name; the inexact
 * lookup lets a caller step through the table across gaps in the codes.
 */
#include "overseer/HotKeyTable.h"

#include <array>
#include <cstdio>

namespace orun {
namespace {

// Entries must stay in ascending code order, because LookUpHotKey stops at the first code that is
// not smaller. The array size must match the entries: a larger one would add trailing entries with
// code 0 and a null name.
constexpr std::array<HotKeyName, 111> kKeys{{
    {32, "Space"}, {33, "Page Up"}, {34, "Page Down"}, {35, "End"}, {36, "Home"}, {37, "Left"}, {38, "Up"},
    {39, "Right"}, {40, "Down"}, {41, "Select"}, {42, "Print"}, {43, "Execute"}, {44, "Snapshot"},
    {45, "Insert"}, {46, "Delete"}, {47, "Help"},
    {48, "0"}, {49, "1"}, {50, "2"}, {51, "3"}, {52, "4"}, {53, "5"}, {54, "6"}, {55, "7"}, {56, "8"}, {57, "9"},
    {65, "A"}, {66, "B"}, {67, "C"}, {68, "D"}, {69, "E"}, {70, "F"}, {71, "G"}, {72, "H"}, {73, "I"},
    {74, "J"}, {75, "K"}, {76, "L"}, {77, "M"}, {78, "N"}, {79, "O"}, {80, "P"}, {81, "Q"}, {82, "R"},
    {83, "S"}, {84, "T"}, {85, "U"}, {86, "V"}, {87, "W"}, {88, "X"}, {89, "Y"}, {90, "Z"},
    {95, "Sleep"},
    {96, "#0"}, {97, "#1"}, {98, "#2"}, {99, "#3"}, {100, "#4"}, {101, "#5"}, {102, "#6"}, {103, "#7"},
    {104, "#8"}, {105, "#9"}, {106, "#*"}, {107, "#+"}, {108, "#Separator"}, {109, "#-"}, {110, "#."},
    {111, "#/"},
    {112, "F1"}, {113, "F2"}, {114, "F3"}, {115, "F4"}, {116, "F5"}, {117, "F6"}, {118, "F7"}, {119, "F8"},
    {120, "F9"}, {121, "F10"}, {122, "F11"}, {123, "F12"}, {124, "F13"}, {125, "F14"}, {126, "F15"},
    {127, "F16"}, {128, "F17"}, {129, "F18"}, {130, "F19"}, {131, "F20"}, {132, "F21"}, {133, "F22"},
    {134, "F23"}, {135, "F24"},
    {166, "Browser Back"}, {167, "Browser Forward"}, {168, "Browser Refresh"}, {169, "Browser Stop"},
    {170, "Browser Search"}, {171, "Browser Favorites"}, {172, "Browser Home"},
    {173, "Volume Mute"}, {174, "Volume Down"}, {175, "Volume Up"},
    {176, "Next Track"}, {177, "Prev Track"}, {178, "Stop Media"}, {179, "Play/Pause Media"},
    {180, "Launch Mail"}, {181, "Launch Media"}, {182, "Launch App 1"}, {183, "Launch App 2"},
}};

}  // namespace

std::span<const HotKeyName> HotKeyNames() { return kKeys; }

const HotKeyName* LookUpHotKey(int code, bool exact) {
  if (code == 0) return &kKeys.front();
  for (const HotKeyName& key : kKeys) {
    if (key.code < code) continue;
    // Code 91 is not in the table: walking gives 95 "Sleep", an exact lookup nullptr. Passing a
    // key's code plus 1 walks to the next key, and 184 ends the walk.
    return !exact || key.code == code ? &key : nullptr;
  }
  return nullptr;
}

std::string HotKeyText(std::uint16_t hotkey) {
  const int code = hotkey & 0xFF;
  // This test must precede the lookup, which would answer code 0 with "Space". Modifiers without a
  // key therefore show as nothing.
  if (code == 0) return {};
  const HotKeyName* key = LookUpHotKey(code, true);
  if (key == nullptr) {
    char text[16];
    // The modifiers stay visible in the number: 0x02A0 has the unlisted code 160 and shows as
    // "0x2a0".
    std::snprintf(text, sizeof text, "0x%03x", hotkey);
    return text;
  }
  // For 0x0341 the modifiers are 3 and the code is 65, which gives "Alt+Ctrl+A".
  const int modifiers = hotkey >> 8;
  std::string text;
  if (modifiers & kHotKeyAlt) text += "Alt+";
  if (modifiers & kHotKeyControl) text += "Ctrl+";
  if (modifiers & kHotKeyShift) text += "Shift+";
  return text + key->name;
}

}  // namespace orun
