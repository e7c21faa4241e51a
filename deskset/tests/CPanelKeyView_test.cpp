/*
 * Drives CPanelKeyView against a fake host and checks where it puts keys, how it pages, how large
 * a window it asks for, what it paints and which commands a mouse hit posts. A rig sets up a theme
 * and creates the keys, a test then fills the selector slots from a string, sizes the fake window
 * and monitor, and calls Layout. Results are read back from the keys' rectangles and states and
 * from the resizes, posts and invalidated rectangles that the host records. Expected positions are
 * built from the shared layout constants, so they follow a change of key size or gap.
 */
#include "deskset/CPanelKeyView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "deskset/tests/FakePanelHost.h"
#include "deskset/tests/PanelKeyLayout.h"
#include "deskset/tests/RecordingCanvas.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using namespace test::panel_keys;

// A panel at 100 % in the flat theme, with its keys made.
struct PanelRig {
  // The theme comes first because it supplies the pictures; a view without them keeps its fit
  // pending, as KeysWithoutPicturesLeaveTheFitPending shows.
  PanelRig() {
    m_view.SetupTheme(false, 100, "Modern", 100);
    m_view.CreateKeys();
  }

  // One character per selector: S a selector, _ a spacer, | a row break, # a page break.
  void Fill(const std::string& keys) {
    // The position in the string is the selector index, and markers use up an index too. In "S|SS"
    // the selectors are therefore 0, 2 and 3, which is why the expected lists skip numbers.
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
      const int k = kFirstSelectorKey + i;
      switch (keys[i]) {
        case '_': m_view.SetSpacer(k); break;
        case '|': m_view.SetRowBreak(k); break;
        case '#': m_view.SetPageBreak(k); break;
        default:
          m_view.SetPictureAndParts(k, 0, 1);
          m_view.ActivateKey(k);
      }
    }
  }

  // Returns selector indices counted from 0, not key indices. A key must be both shown by the
  // layout and not hidden, so selectors on other pages drop out.
  std::vector<int> ShownSelectors() const {
    std::vector<int> shown;
    for (int k = kFirstSelectorKey; k < kFirstSelectorKey + m_view.SelectorCount(); ++k) {
      if (m_view.Key(k).IsShown() && !m_view.Key(k).IsHidden()) shown.push_back(k - kFirstSelectorKey);
    }
    return shown;
  }

  // A window with room for cols x rows selectors; the monitor holds monitorRows rows.
  void SizeFor(int cols, int rows, int monitorRows) {
    // The constant 4 is the margin around the key area, 2 pixels on each side: the first selector
    // is expected at x = 2 and y = kBanner + 2.
    m_host.client = {0, 0, cols * kKeyW + (cols - 1) * kGap + 4, rows * kKeyH + (rows - 1) * kGap + 4 + kBanner + kBar};
    m_host.monitor = {0, 0, 1280, monitorRows * kKeyH + (monitorRows - 1) * kGap + 4 + kBanner + kBar};
    m_view.SetColumns(cols);
  }

  // The height FitWindow should ask for. It is the client height SizeFor gives for the same number
  // of rows plus 8, and the expected widths below add the same 8.
  static int FittedHeight(int rows) { return rows * kKeyH + 4 + (rows - 1) * kGap + kBanner + kBar + 8; }

  test::CFakePanelHost m_host;
  CPanelKeyView m_view{m_host};
};

class PanelKeyViewTest : public ::testing::Test, public PanelRig {};

TEST_F(PanelKeyViewTest, LayoutAndPaging) {
  enum Step { LayoutAll, Next, Previous, RevealLast };
  struct Case {
    const char* what;
    std::string keys;
    std::vector<Step> steps;
    std::vector<int> shown;
    int page;
    bool hasNext;
  } const cases[] = {
      {"seven in three columns, two rows", "SSSSSSS", {LayoutAll}, {0, 1, 2, 3, 4, 5}, 0, true},
      {"next page shows the seventh", "SSSSSSS", {LayoutAll, Next}, {6}, 1, false},
      {"previous page on page 0 does nothing", "SSSSSSS", {LayoutAll, Previous}, {0, 1, 2, 3, 4, 5}, 0, true},
      {"back from page 1", "SSSSSSS", {LayoutAll, Next, Previous}, {0, 1, 2, 3, 4, 5}, 0, true},
      {"a reveal on a later page", "SSSSSSS", {RevealLast}, {6}, 1, false},
      {"a row break starts a new row", "S|SS", {LayoutAll}, {0, 2, 3}, 0, false},
      {"a spacer takes a cell", "S_SSS", {LayoutAll}, {0, 2, 3, 4}, 0, false},
      {"a page break ends the page", "SS#SS", {LayoutAll}, {0, 1}, 0, true},
      {"after the page break", "SS#SS", {LayoutAll, Next}, {3, 4}, 1, false},
      {"a break on an empty page is consumed", "#SS", {LayoutAll}, {1, 2}, 0, false},
      {"two breaks in a row", "SS##S", {LayoutAll, Next}, {4}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelRig rig;
    CPanelKeyView& view = rig.m_view;
    // Three columns by two rows give six cells a page, so the seventh selector, index 6, is the
    // first to land on page 1.
    rig.SizeFor(3, 2, 2);
    rig.Fill(c.keys);
    for (Step step : c.steps) {
      switch (step) {
        case LayoutAll: EXPECT_EQ(view.Layout(0, -1, -1), 1); break;
        case Next: view.NextPage(); break;
        case Previous: view.PreviousPage(); break;
        case RevealLast:
          // The second argument names a key that must be visible: with seven selectors it is index
          // 6, and the layout has to open on page 1 without any call to NextPage.
          view.Layout(0, kFirstSelectorKey + static_cast<int>(c.keys.size()) - 1, -1);
          break;
      }
    }
    EXPECT_EQ(rig.ShownSelectors(), c.shown);
    EXPECT_EQ(view.CurrentPage(), c.page);
    EXPECT_EQ(view.HasNextPage(), c.hasNext);
    // Paging back is possible exactly when the page is not 0, so the table needs no column of its
    // own for it.
    EXPECT_EQ(view.HasPreviousPage(), c.page != 0);
  }
}

TEST_F(PanelKeyViewTest, SelectorsFlowInRowsFromTheKeyAreaCorner) {
  SizeFor(3, 2, 2);
  Fill("SSSS");
  m_view.Layout(0, -1, -1);
  const int top = kBanner + 2;
  EXPECT_EQ(m_view.Key(kFirstSelectorKey).ClientRect(), RectOfSize(2, top, kKeyW, kKeyH));
  EXPECT_EQ(m_view.Key(kFirstSelectorKey + 2).ClientRect(), RectOfSize(2 + 2 * (kKeyW + kGap), top, kKeyW, kKeyH));
  // The fourth selector wraps: it returns to x = 2 and moves down by one key height and one gap.
  EXPECT_EQ(m_view.Key(kFirstSelectorKey + 3).ClientRect(), RectOfSize(2, top + kKeyH + kGap, kKeyW, kKeyH));
}

TEST_F(PanelKeyViewTest, NextPageFitsTheWindowToAtLeastThreeCells) {
  SizeFor(3, 2, 2);
  Fill("SSSSSSS");
  m_view.Layout(0, -1, -1);
  m_view.NextPage();
  ASSERT_FALSE(m_host.resizes.empty());
  // Page 1 holds a single selector, yet the width stays that of three cells with two gaps, while
  // the height shrinks to one row.
  EXPECT_EQ(m_host.resizes.back(), (SkinPoint{3 * kKeyW + 4 + 2 * kGap + 8, FittedHeight(1)}));
}

// A row break closes the row it stands in, so "S|S" needs two rows and "S||S" three, the middle
// one empty. After "SSS" in three columns the row is already full, so the break there adds none.
// With 0 columns the two selectors stand in one column, and the window is still three rows high,
// in line with the three-cell minimum.
TEST_F(PanelKeyViewTest, FitWindowCountsRowBreaks) {
  struct Case {
    const char* what;
    std::string keys;
    int cols;
    int rows;
  } const cases[] = {
      {"a row break ends a row", "S|S", 3, 2},
      {"a second row break counts an empty row", "S||S", 3, 3},
      {"a row break at a row's start adds nothing", "SSS|S", 3, 2},
      {"spacers take cells", "S___", 2, 2},
      {"columns 0 count as 1", "SS", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The view is shared by all cases, so the slots filled by the previous string must be emptied
    // first, or its leftover keys would count as rows.
    m_view.DeactivateAllSelectors(false);
    // A monitor of 20 rows is taller than any case here, so the screen does not limit the height.
    SizeFor(3, 2, 20);
    m_view.SetColumns(c.cols);
    Fill(c.keys);
    m_host.resizes.clear();
    m_view.FitWindow(-1);
    ASSERT_EQ(m_host.resizes.size(), 1u);
    EXPECT_EQ(m_host.resizes[0].y, FittedHeight(c.rows));
    const int cols = c.cols > 0 ? c.cols : 1;
    EXPECT_EQ(m_host.resizes[0].x, cols * kKeyW + 4 + (cols - 1) * kGap + 8);
  }
}

TEST_F(PanelKeyViewTest, APanelWiderThanItsScreenWrapsItsRowsToFitIt) {
  SizeFor(3, 2, 20);
  const int twoColumns = 2 * kKeyW + kGap + 4 + 8;
  // The two widths are the ends of the range in which two columns fit: the exact width of two, and
  // one pixel less than three would take. Five columns are asked for, but the four selectors must
  // come out as two rows of two.
  for (const int monitorWidth : {twoColumns, twoColumns + kKeyW + kGap - 1}) {
    SCOPED_TRACE(monitorWidth);
    m_view.DeactivateAllSelectors(false);
    m_host.monitor.right = monitorWidth;
    m_view.SetColumns(5);
    Fill("SSSS");
    m_host.resizes.clear();
    m_view.FitWindow(-1);
    ASSERT_EQ(m_host.resizes.size(), 1u);
    EXPECT_EQ(m_host.resizes[0], (SkinPoint{twoColumns, FittedHeight(2)}));
    EXPECT_EQ(m_view.GetColumns(), 5) << "the user's count is kept";
  }
}

TEST_F(PanelKeyViewTest, ColumnsFromAWidthHint) {
  // The third argument is a width from which the column count is worked out. Three keys, two gaps
  // and the margin of 4 give exactly 3; a width of 10 holds no key and gives 0.
  m_view.Layout(0, -1, 3 * kKeyW + 2 * kGap + 4);
  EXPECT_EQ(m_view.GetColumns(), 3);
  m_view.Layout(0, -1, 10);
  EXPECT_EQ(m_view.GetColumns(), 0);
  Fill("S");
  m_view.FitWindow(-1);  // no division by zero
  EXPECT_EQ(m_host.resizes.back().x, kKeyW + 4 + 8);
}

// SetupTheme is left out on purpose, so the keys have no size. The fit then has to stay pending
// without resizing the window, and a width hint must not be divided by a key width that is
// missing.
TEST(PanelKeyView, KeysWithoutPicturesLeaveTheFitPending) {
  test::CFakePanelHost host;
  CPanelKeyView view(host);
  view.CreateKeys();
  view.FitWindow(-1);
  EXPECT_TRUE(view.IsFitPending());
  EXPECT_TRUE(host.resizes.empty());
  view.Layout(0, -1, 500);
  EXPECT_EQ(view.GetColumns(), 0);
}

TEST_F(PanelKeyViewTest, MinimizedLayoutWaitsForTheFirstPaint) {
  SizeFor(3, 2, 2);
  Fill("SS");
  m_host.minimized = true;
  // Layout returns 0 here and 1 when it really ran, and the keys keep their old places until a
  // paint finds the window restored.
  EXPECT_EQ(m_view.Layout(0, -1, -1), 0);
  EXPECT_TRUE(m_view.IsLayoutDeferred());
  EXPECT_EQ(m_view.Key(kFirstSelectorKey + 1).ClientRect().left, 0);
  m_host.minimized = false;
  test::CRecordingCanvas canvas;
  // Paint has to run the deferred layout before it draws, otherwise the second selector would
  // still stand at x = 0.
  m_view.Paint(canvas, true);
  EXPECT_FALSE(m_view.IsLayoutDeferred());
  EXPECT_EQ(m_view.Key(kFirstSelectorKey + 1).ClientRect(), RectOfSize(2 + kKeyW + kGap, kBanner + 2, kKeyW, kKeyH));
}

TEST_F(PanelKeyViewTest, SplitAndCentreZoneKeysGetHalvesAndThirds) {
  SizeFor(3, 2, 2);
  Fill("SS");
  m_view.SetPictureAndParts(kFirstSelectorKey, 2, 2);
  m_view.SetPictureAndParts(kFirstSelectorKey + 1, 2, 3);
  m_view.Layout(0, -1, -1);
  // Half the key height down, so only x decides which part is hit.
  const int y = kBanner + 2 + kKeyH / 2;
  struct Case {
    int key;
    int x;
    // Bit 1 is the left part and bit 2 the right; the centre zone sets both, giving 3. Each pair
    // of points sits on either side of a border. For a key 100 wide the half starts at 50 and the
    // thirds at 33 and 66, because the width is divided by 3 before it is doubled.
    std::uint32_t bits;
  } const cases[] = {
      {0, 2 + kKeyW / 2 - 1, 1}, {0, 2 + kKeyW / 2, 2},
      {1, 2 + kKeyW + kGap + kKeyW / 3 - 1, 1}, {1, 2 + kKeyW + kGap + kKeyW / 3, 3},
      {1, 2 + kKeyW + kGap + 2 * (kKeyW / 3), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    m_host.posts.clear();
    EXPECT_EQ(m_view.HitTest(MouseMessage::LeftButtonDown, kMouseLeftButton, c.x, y, false), kFirstSelectorKey + c.key);
    m_view.HitTest(MouseMessage::LeftButtonUp, 0, c.x, y, false);
    ASSERT_FALSE(m_host.posts.empty());
    // The posted parameter carries the selector index in the low 16 bits and the part bits above
    // them: the centre zone of selector 1 gives 1 | 3 << 16, or 0x30001.
    EXPECT_EQ(m_host.posts[0].parameter, static_cast<std::uint32_t>(c.key) | c.bits << 16);
    // A quick click can leave the key latched, so both parts are switched off before the next case
    // clicks the same key.
    m_view.LatchOff(kFirstSelectorKey + c.key, 3);
  }
}

// The match is case-sensitive: "classic" is not the Classic theme and falls to theme 1 like
// "Modern". Only theme 0 reduces the spacing, so a requested 5 becomes 1 there and stays 5
// elsewhere.
TEST_F(PanelKeyViewTest, ThemesFromTheExactStyleName) {
  struct Case {
    const char* name;
    int theme;
    int rowGap;
  } const cases[] = {{"Classic", 0, 1}, {"classic", 1, 5}, {"Modern Plus", 2, 5}, {"Modern", 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CFakePanelHost host;
    CPanelKeyView view(host);
    view.SetupTheme(false, 100, c.name, 100);
    EXPECT_EQ(view.Theme(), c.theme);
    view.SetSpacing(5, 5);
    EXPECT_EQ(view.RowGap(), c.rowGap);
    EXPECT_EQ(view.Image(30).GetDisplayFrameWidth(), 100);  // every theme's selectors have a size
  }
}

TEST(PanelKeyView, ClassicSpacingLosesFourPixels) {
  test::CFakePanelHost host;
  CPanelKeyView view(host);
  view.SetupTheme(false, 100, "Classic", 100);
  // The gap is the requested value less 4 and not below 0, so 4 gives 0 and 12 gives 8.
  const int cases[][2] = {{0, 0}, {4, 0}, {5, 1}, {12, 8}};
  for (const auto& c : cases) {
    view.SetSpacing(c[0], c[0]);
    EXPECT_EQ(view.RowGap(), c[1]);
    EXPECT_EQ(view.ColumnGap(), c[1]);
  }
}

TEST(PanelKeyView, SelectorScalingStretchesTheClassicArt) {
  test::CFakePanelHost host;
  CPanelKeyView view(host);
  view.SetupTheme(false, 150, "Classic", 124);
  // The two percentages multiply: 150 * 124 / 100 = 186. Selector pictures use the product,
  // function keys only the 150.
  EXPECT_EQ(view.KeyScale(), 186);
  EXPECT_EQ(view.Image(30).GetDisplayFrameWidth(), 186);
  EXPECT_EQ(view.Image(6).GetDisplayFrameWidth(), 30);  // function keys at 150 %
  EXPECT_EQ(view.Image(30).GetTextArea(0).rect, (SkinRect{18, 13, 163, 42}));
  // Legend sizes in tenths of a point: t(100) and t(60).
  for (int slot = 30; slot <= 34; ++slot) {
    EXPECT_EQ(view.Image(slot).GetTextArea(0).font->TenthsOfPoint(), 186) << slot;
    // 60 * 186 / 100 is 111.6, and the fraction is dropped.
    for (int area = 1; area <= 3; ++area) EXPECT_EQ(view.Image(slot).GetTextArea(area).font->TenthsOfPoint(), 111) << slot;
  }
  EXPECT_EQ(view.Image(35).GetTextArea(0).font->TenthsOfPoint(), 186);
}

TEST_F(PanelKeyViewTest, TheBarFlowStartsAfterTheSliderAndHidesTheLogo) {
  m_view.LoadDefaultLogo();
  m_host.client = {0, 0, 1000, 400};
  m_view.Layout(0, -1, -1);
  const int bottomOffset = 400 - kBar;
  EXPECT_EQ(m_view.Key(13).ClientRect().left, 210);  // s(130) + s(80) with the slider
  EXPECT_EQ(m_view.Key(13).ClientRect().top, 7 + bottomOffset);
  EXPECT_EQ(m_view.Key(14).ClientRect().left, 245);
  EXPECT_TRUE(m_view.Key(8).IsShown());
  // Without the slider the flow loses its 80 pixels, so key 13 moves from 210 back to 130.
  m_view.HideKey(10);
  m_view.Layout(0, -1, -1);
  EXPECT_EQ(m_view.Key(13).ClientRect().left, 130);
  m_host.client = {0, 0, 400, 400};
  m_view.Layout(0, -1, -1);
  EXPECT_FALSE(m_view.Key(8).IsShown());
}

TEST_F(PanelKeyViewTest, BannerInThreePiecesAroundItsStretchColumn) {
  m_view.SetBannerColour(0);
  struct Case {
    int clientWidth;
    // At 400 the right piece is 68 wide and the stretched middle fills 264 to 332. At 300 there is
    // no room for a middle; the right piece is then 69 wide and starts at 231, left of where the
    // first piece ends.
    std::vector<SkinRect> targets;
  } const cases[] = {
      {400, {{0, 0, 264, 25}, {264, 0, 332, 25}, {332, 0, 400, 25}}},
      {300, {{0, 0, 264, 25}, {231, 0, 300, 25}}},  // the right piece covers part of the left
  };
  for (const Case& c : cases) {
    m_host.client = {0, 0, c.clientWidth, 300};
    test::CRecordingCanvas canvas;
    m_view.Paint(canvas, true);
    std::vector<SkinRect> banner;
    for (const test::CanvasOp& op : canvas.Of(test::CanvasOp::Frame)) {
      // Compares the picture's address, so frames drawn for keys or other parts of the panel are
      // left out.
      if (op.picture == &m_view.Image(1).Bitmap()) banner.push_back(op.target);
    }
    EXPECT_EQ(banner, c.targets) << c.clientWidth;
  }
}

TEST_F(PanelKeyViewTest, PaintFillsColoursAndDrawsKeysInIndexOrder) {
  SizeFor(3, 2, 2);
  Fill("SS");
  m_view.Layout(0, -1, -1);
  m_view.SetKeyAreaColour(0x123456);
  test::CRecordingCanvas canvas;
  m_view.Paint(canvas, true);
  const auto fills = canvas.Of(test::CanvasOp::Fill);
  // Stops the test before the indexed reads below if fewer fills were made.
  ASSERT_GE(fills.size(), 3u);
  EXPECT_EQ(fills[0].colour, 0x46281Eu);
  EXPECT_EQ(fills[0].target, RectOfSize(0, 0, m_host.client.Width(), kBanner));
  EXPECT_EQ(fills[2].colour, 0x123456u);
  EXPECT_EQ(fills[2].target, m_view.KeyArea());
}

TEST_F(PanelKeyViewTest, OverlappingKeysLastWinsWithAWarning) {
  SizeFor(3, 2, 2);
  Fill("SS");
  m_view.Layout(0, -1, -1);
  const SkinRect first = m_view.Key(kFirstSelectorKey).ClientRect();
  // Puts the second selector exactly on the first, so that one point hits both. The higher index
  // must win, and the warning names the two key indices.
  m_view.Key(kFirstSelectorKey + 1).Place(first.left, first.top, 0, 0);
  test::CTraceCapture trace;
  EXPECT_EQ(m_view.HitTest(MouseMessage::Move, 0, first.left + 10, first.top + 10, false), kFirstSelectorKey + 1);
  EXPECT_EQ(trace.Count("WARNING: Bitmap 26 overlaps with 25!"), 1) << trace.All();
}

TEST_F(PanelKeyViewTest, EllipticKeysMissTheirCorners) {
  m_view.Layout(0, -1, -1);
  const SkinRect mic = m_view.Key(3).ClientRect();
  EXPECT_EQ(m_view.HitTest(MouseMessage::Move, 0, mic.left + mic.Width() / 2, mic.top + mic.Height() / 2, false), 3);
  // The corner lies inside the key's rectangle but outside its ellipse, so no key is hit and the
  // result is -1.
  EXPECT_EQ(m_view.HitTest(MouseMessage::Move, 0, mic.left, mic.top, false), -1);
}

TEST_F(PanelKeyViewTest, FunctionKeysPostTheirCommands) {
  m_view.Layout(0, -1, -1);
  const SkinRect close = m_view.Key(2).ClientRect();
  const int x = close.left + close.Width() / 2, y = close.top + close.Height() / 2;
  m_view.HitTest(MouseMessage::LeftButtonDown, kMouseLeftButton, x, y, false);
  m_view.HitTest(MouseMessage::LeftButtonUp, 0, x, y, false);
  // The press and release together make one post, unlike a selector, where both are commands of
  // their own.
  ASSERT_EQ(m_host.posts.size(), 1u);
  EXPECT_EQ(m_host.posts[0].id, 32773u);
}

TEST_F(PanelKeyViewTest, FunctionKeyStatesByCode) {
  m_host.client = {0, 0, 1000, 400};
  m_view.Layout(0, -1, -1);
  struct Row {
    int code;
    bool enabled;
    int key;
    int expectedReturn;
    int expectedRow;  // picture row (pair index) afterwards; keys 3 and 12 start on row 1
  };
  // The rows run in order on one view and build on each other. The return value is the code that
  // was in force before the call: 1002 first returns 1000, repeated it returns 1002, and 1000 then
  // returns 1002 as well. Which code of a pair means picture row 1 differs from key to key, as
  // 1008 gives row 0 and 1010 row 1.
  const Row rows[] = {
      {1002, true, 1, 1000, 1},  {1002, true, 1, 1002, 1},  {1000, true, 1, 1002, 0},
      {1005, false, 3, 1005, 1}, {1004, true, 3, 1005, 0},  {1007, true, 4, 1006, 1},
      {1008, true, 12, 1009, 0}, {1010, true, 13, 1011, 1}, {1011, true, 13, 1010, 0},
      {1018, false, 14, 1019, 1}, {1022, true, 15, 1023, 1}, {1023, true, 15, 1022, 0},
      {1021, true, 17, 1020, 1}, {1020, true, 17, 1021, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    m_host.invalidated.clear();
    EXPECT_EQ(m_view.SetFunctionKeyState(row.code, true, row.enabled, 0), row.expectedReturn);
    const CSkinButton& key = m_view.Key(row.key);
    EXPECT_EQ(key.PairIndex(), row.expectedRow);
    EXPECT_EQ(key.IsInactive(), !row.enabled);
    ASSERT_FALSE(m_host.invalidated.empty());
    EXPECT_EQ(m_host.invalidated.back(), key.ClientRect());
  }
  EXPECT_EQ(m_view.GetFunctionKeyState(1014), m_view.Key(4).State());
  EXPECT_EQ(m_view.GetFunctionKeyState(1005), m_view.Key(3).State());
  EXPECT_EQ(m_view.GetFunctionKeyState(1008), 0u);  // not one the program reads
  // A code that belongs to no key is ignored and returns 0.
  EXPECT_EQ(m_view.SetFunctionKeyState(999, true, true, 0), 0);

  // A disabled key reads inactive; enabling it settles the hover under the cursor.
  EXPECT_TRUE(m_view.GetFunctionKeyState(1018) == 0 && m_view.Key(14).IsInactive());
  const CSkinButton& micSelect = m_view.Key(12);
  m_host.cursor = {micSelect.ClientRect().left + micSelect.ClientRect().Width() / 2,
                   micSelect.ClientRect().top + micSelect.ClientRect().Height() / 2};
  m_view.SetFunctionKeyState(1008, false, true, 0);
  EXPECT_NE(micSelect.State() & kKeyHover, 0u);
  m_host.cursor = {0, 0};
  m_view.SetFunctionKeyState(1008, false, true, 0);
  EXPECT_EQ(micSelect.State() & kKeyHover, 0u);
}

TEST_F(PanelKeyViewTest, TheVolumeCodePlacesTheKnobOnItsTrack) {
  m_host.client = {0, 0, 1000, 400};
  m_view.Layout(0, -1, -1);
  const CSkinButton& slider = m_view.Key(10);
  const SkinRect track = slider.TrackClientRect();
  // The knob can move only by the track width less its own width, so that at 100 percent its right
  // edge meets the end of the track.
  const int travel = track.Width() - slider.ClientRect().Width();
  ASSERT_GT(travel, 0);
  for (const int percent : {0, 50, 100, 150, -20}) {
    SCOPED_TRACE(percent);
    m_host.invalidated.clear();
    EXPECT_EQ(m_view.SetFunctionKeyState(1012, false, true, percent), 0);
    // Values outside 0 to 100 are clamped: 150 lands where 100 does and -20 where 0 does.
    const int expected = track.left + travel * std::clamp(percent, 0, 100) / 100;
    EXPECT_EQ(slider.ClientRect().left, expected);
    // The design rectangle has to move with the client one; at 100 percent scale both are offset
    // from their track by the same number of pixels.
    EXPECT_EQ(slider.DesignRect().left - slider.TrackDesignRect().left, expected - track.left);
    ASSERT_FALSE(m_host.invalidated.empty());
    // The whole track is repainted, not just the knob, because the place the knob left must be
    // redrawn too.
    EXPECT_EQ(m_host.invalidated.front(), track);
  }
  m_view.SetFunctionKeyState(1012, true, false, 30);
  EXPECT_TRUE(slider.IsInactive());
  EXPECT_EQ(m_view.GetFunctionKeyState(1013), slider.State());
  EXPECT_EQ(m_host.invalidated.back(), track);
}

}  // namespace
}  // namespace orun
