// Layout, paint and hit testing of a full panel allocate nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "deskset/CPanelKeyView.h"
#include "deskset/tests/FakePanelHost.h"
#include "tests/support/AllocationCount.h"

namespace orun {
namespace {

// A canvas that draws nothing, so only the view's own work is counted.
class CNullCanvas final : public ISkinCanvas {
 public:
  void DrawFrame(const CPixmap&, const SkinRect&, const SkinRect&, FrameMode) override {}
  void FillRect(const SkinRect&, std::uint32_t) override {}
  void DrawTextLine(std::string_view, const SkinRect&, const CSkinFont&, std::uint32_t, TextPlacement) override {}
};

TEST(PanelKeyViewAllocation, LayoutPaintAndHitTestAllocateNothing) {
  if (!test::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
  ASSERT_TRUE(test::AllocationCountingWorks());

  test::CFakePanelHost host;
  host.client = {0, 0, 1200, 900};
  // Reserved up front so that the fake host's recording vectors do not grow, and so allocate,
  // inside the counted block.
  host.invalidated.reserve(64);
  host.posts.reserve(64);
  host.resizes.reserve(8);
  CPanelKeyView view(host);
  view.SetupTheme(false, 100, "Modern", 100);
  view.CreateKeys();
  for (int i = 0; i < CPanelKeyView::kSelectors; ++i) {
    const int k = CPanelKeyView::kFunctionKeys + i;
    // Every third selector is split into two parts and every fiftieth slot, index 49 first, is a
    // row break, so the counted pass meets more than one kind of key.
    view.SetPictureAndParts(k, i % 3 == 0 ? 2 : 0, i % 3 == 0 ? 2 : 1);
    view.SetLegend(k, 0, "Selector name");
    if (i % 50 == 49) {
      view.SetRowBreak(k);
    } else {
      view.ActivateKey(k);
    }
  }
  view.SetColumns(10);
  CNullCanvas canvas;
  view.Layout(0, -1, -1);  // warm up
  // Clearing keeps the vector's capacity, so the reserve above still holds for the counted pass.
  host.invalidated.clear();

  int allocations = 0;
  {
    test::CAllocationCount count;
    view.Layout(0, -1, -1);
    view.NextPage();
    view.Paint(canvas, true);
    // The 33 moves run diagonally from (0, 100) to (1184, 494), inside the 1200 by 900 client
    // area.
    for (int x = 0; x < 1200; x += 37) view.HitTest(MouseMessage::Move, 0, x, 100 + x / 3, false);
    // Read before the scope ends, so the assertion's own work is not counted.
    allocations = count.Count();
  }
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace orun
