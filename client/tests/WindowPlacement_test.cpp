/*
 * Checks the rules for window titles and for saving and restoring window positions. Titles and
 * restore decisions are tested as plain calls on tables of inputs, with display rectangles passed
 * in, so no real window or monitor is involved. The save test goes the whole way round: a
 * rectangle is reduced to what should be stored, written to a profile, read back and handed to the
 * restore decision.
 */
#include "client/WindowPlacement.h"

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// Takes a string as the piece because a letter of several UTF-8 bytes cannot be repeated with
// std::string's count-and-character constructor.
std::string Repeat(const char* piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(WindowTitle, NamesTheProgramTheCaptionAndAProfileOtherThanTheDefault) {
  // Exactly at the limit of 80 characters, as the profile below is at its limit of 50; the "tail"
  // appended in the rows must be cut off entirely.
  const std::string caption80(80, 'c');
  const std::string profile50(50, 'p');
  struct Row {
    std::string caption, profile, expected;
  };
  const Row rows[] = {
      {"Deskset", "", "Orun Deskset"},
      {"Deskset", "P", "Orun Deskset - P"},
      {caption80 + "tail", "", "Orun " + caption80},
      {"Login", profile50 + "tail", "Orun Login - " + profile50},
      // Characters, not bytes: 81 two-byte letters lose only the last.
      {Repeat("\xC3\xA9", 81), "", "Orun " + Repeat("\xC3\xA9", 80)},
  };
  for (const Row& row : rows) EXPECT_EQ(WindowTitle("Orun", row.caption, row.profile), row.expected) << row.caption;
}

TEST(WindowRestore, FollowsWhatWasStoredAndKeepsWindowsOnADisplay) {
  const std::vector<WindowRect> twoDisplays = {{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}};
  const std::vector<WindowRect> primaryOnly = {{0, 0, 1280, 1024}};
  using S = StoredWindowPosition;
  struct Row {
    const char* name;
    S stored;
    bool withSize;
    std::vector<WindowRect> displays;
    WindowMove expected;
  };
  // Edges are stored, so the size is a difference: 1500 to 1900 and 100 to 400 give 400 x 300.
  // Centring on the 1280 x 1024 display then gives x = (1280 - 400) / 2 = 440 and y = (1024 - 300)
  // / 2 = 362. Without a stored size the current 200 x 100 is centred, at 540 and 462.
  const Row rows[] = {
      {"never stored", S{}, true, twoDisplays, {}},
      {"only the left stored", S{100, std::nullopt, 500, 400}, true, twoDisplays, {}},
      {"stored at (0, 0)", S{0, 0, 400, 300}, true, twoDisplays, {true, 0, 0, true, 400, 300}},
      {"without size keeps the current size", S{10, 20, 400, 300}, false, twoDisplays, {true, 10, 20, false, 200, 100}},
      {"with size but none stored", S{10, 20, std::nullopt, std::nullopt}, true, twoDisplays,
       {true, 10, 20, false, 200, 100}},
      {"on the second display", S{1500, 100, 1900, 400}, true, twoDisplays, {true, 1500, 100, true, 400, 300}},
      {"second display removed: centred", S{1500, 100, 1900, 400}, true, primaryOnly,
       {true, 440, 362, true, 400, 300}},
      {"removed display on the left: centred", S{-900, 50, -500, 350}, true, primaryOnly,
       {true, 440, 362, true, 400, 300}},
      {"off every display, without size", S{3000, 3000}, false, twoDisplays, {true, 540, 462, false, 200, 100}},
      {"partly on a display stays", S{-100, -50, 300, 250}, true, primaryOnly, {true, -100, -50, true, 400, 300}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // 200 and 100 are the window's current size, which the result keeps whenever no stored size
    // applies.
    const WindowMove got = DecideWindowRestore(row.stored, row.withSize, 200, 100, row.displays);
    EXPECT_EQ(got.move, row.expected.move);
    // Without a move the other members carry no meaning, so they are not compared.
    if (!row.expected.move) continue;
    EXPECT_EQ(got.x, row.expected.x);
    EXPECT_EQ(got.y, row.expected.y);
    EXPECT_EQ(got.resize, row.expected.resize);
    EXPECT_EQ(got.width, row.expected.width);
    EXPECT_EQ(got.height, row.expected.height);
  }
}

TEST(WindowSave, StoresTheNormalRectangleAndReadsItBack) {
  test::CTempFolder temp;
  CProfileSettings::SelectProfile("");
  CProfileSettings profile;
  // A maximised window saves the normal rectangle its frame tracked.
  const WindowRect normal{0, 0, 640, 480};
  ASSERT_TRUE(profile.SetWindowPosition("Main", WindowRectToSave(normal, true)));
  // With false only the position is kept, so right and bottom are missing on reading back; the
  // call above passes true and keeps all four edges.
  ASSERT_TRUE(profile.SetWindowPosition("Login", WindowRectToSave({30, 40, 330, 240}, false)));
  const StoredWindowPosition main = ReadWindowPosition(profile, "Main");
  // A left edge of 0 must come back as a present value, and the dereferences below rely on that.
  ASSERT_TRUE(main.left && main.top && main.right && main.bottom);
  EXPECT_EQ(*main.left, 0);
  EXPECT_EQ(*main.bottom, 480);
  const StoredWindowPosition login = ReadWindowPosition(profile, "Login");
  EXPECT_EQ(login.left, 30);
  EXPECT_EQ(login.top, 40);
  EXPECT_FALSE(login.right.has_value());  // 0 is not written
  EXPECT_FALSE(ReadWindowPosition(profile, "SplitScreen").left.has_value());
  // Stored at the corner of the screen: restored there, not taken as never stored.
  const WindowMove move = DecideWindowRestore(main, true, 10, 10, {{0, 0, 1024, 768}});
  EXPECT_TRUE(move.move);
  // The width is the stored 640 - 0, which replaces the current width of 10.
  EXPECT_EQ(move.width, 640);
}

}  // namespace
}  // namespace orun
