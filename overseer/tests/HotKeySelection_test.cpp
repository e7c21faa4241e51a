// The hot key table, its two lookups, the texts the selector list shows and
// the dialog's values from opening to OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "overseer/CHotKeySelection.h"
#include "overseer/HotKeyTable.h"

namespace orun {
namespace {

TEST(HotKeyTable, LookupsInBothModes) {
  struct Case {
    int code;
    bool exact;
    const char* name;  // nullptr: no entry
  } const cases[] = {
      {0, false, "Space"},  {0, true, "Space"},   {32, true, "Space"},   {112, true, "F1"},   {135, true, "F24"},
      {58, false, "A"},     {58, true, nullptr},  {91, false, "Sleep"},  {136, false, "Browser Back"},
      {183, true, "Launch App 2"}, {184, false, nullptr}, {200, true, nullptr}, {255, false, nullptr},
      {108, true, "#Separator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.exact ? " exact" : " walking"));
    const HotKeyName* key = LookUpHotKey(c.code, c.exact);
    if (c.name == nullptr) {
      EXPECT_EQ(key, nullptr);
    } else {
      ASSERT_NE(key, nullptr);
      EXPECT_STREQ(key->name, c.name);
    }
  }
  // Walking from 0 visits every key once, in rising order.
  int visited = 0, last = 0;
  for (const HotKeyName* key = LookUpHotKey(0, false); key != nullptr; key = LookUpHotKey(key->code + 1, false)) {
    EXPECT_GT(key->code, last);
    last = key->code;
    ++visited;
  }
  EXPECT_EQ(visited, static_cast<int>(HotKeyNames().size()));
  EXPECT_EQ(HotKeyNames().size(), 111u);
}

TEST(HotKeyTable, Texts) {
  struct Case {
    std::uint16_t hotkey;
    const char* text;
  } const cases[] = {
      {0, ""},
      {0x0600, ""},  // modifiers without a key
      {116, "F5"},
      {0x0674, "Ctrl+Shift+F5"},
      {0x0741, "Alt+Ctrl+Shift+A"},
      {0x0120, "Alt+Space"},
      {200, "0x0c8"},
      {0x02c8, "0x2c8"},  // an unknown code shows the whole value
      {0xF874, "F5"},     // bits 3-7 of the modifiers name nothing
  };
  for (const Case& c : cases) EXPECT_EQ(HotKeyText(c.hotkey), c.text) << c.hotkey;
}

TEST(HotKeySelection, OpeningChoosingClearingAndOk) {
  // F5 with Ctrl and Shift chosen on an entry without a key.
  CHotKeySelection dialog(0);
  EXPECT_EQ(dialog.SelectedItem(), -1);
  EXPECT_EQ(dialog.HotKey(), 0);  // OK without choosing: no hot key
  const auto names = CHotKeySelection::KeyNames();
  const int f5 = static_cast<int>(std::find(names.begin(), names.end(), "F5") - names.begin());
  dialog.SelectItem(f5);
  dialog.SetControl(true);
  dialog.SetShift(true);
  EXPECT_EQ(dialog.HotKey() & 0xFF, 0x74);
  EXPECT_EQ(dialog.HotKey() >> 8, 0x06);
  EXPECT_EQ(HotKeyText(dialog.HotKey()), "Ctrl+Shift+F5");

  // A stored code not in the table opens with no selection and is kept.
  CHotKeySelection unknown(0x01c8);
  EXPECT_EQ(unknown.SelectedItem(), -1);
  EXPECT_TRUE(unknown.Alt());
  EXPECT_EQ(unknown.HotKey(), 0x01c8);
  unknown.SetAlt(false);
  EXPECT_EQ(unknown.HotKey(), 0x00c8);

  // A known code opens selected; the modifier byte's upper bits stay.
  CHotKeySelection known(0xF970);
  EXPECT_EQ(names[known.SelectedItem()], "F1");
  EXPECT_TRUE(known.Alt());
  EXPECT_FALSE(known.Control());
  // Clear then OK: key 0 and the three modifier bits cleared.
  known.Clear();
  EXPECT_EQ(known.SelectedItem(), -1);
  EXPECT_EQ(known.HotKey(), 0xF800);
}

}  // namespace
}  // namespace orun
