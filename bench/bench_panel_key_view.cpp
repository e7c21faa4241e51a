// The panel key view with a full set of 1,100 selectors: a complete layout,
// a complete paint (into a canvas that draws nothing, so only the view's own
// walk is measured) and the hit test run for every pointer move.
#include <benchmark/benchmark.h>

#include "deskset/CPanelKeyView.h"

namespace orun {
namespace {

class CBenchHost final : public IPanelHost {
 public:
  void PostCommand(std::uint32_t, std::uint32_t) override {}
  void Invalidate(const SkinRect&) override {}
  // Room for all 1,100 selectors on one page (25 columns of 44 rows).
  SkinRect ClientRect() const override { return {0, 0, 2700, 1900}; }
  bool IsMinimized() const override { return false; }
  bool IsMaximized() const override { return false; }
  int FrameWidth() const override { return 0; }
  int FrameHeight() const override { return 0; }
  int CaptionHeight() const override { return 0; }
  SkinRect MonitorRect() const override { return {0, 0, 2700, 2000}; }
  void ResizeWindow(int, int) override {}
  SkinPoint CursorClientPosition() const override { return {}; }
};

class CNullCanvas final : public ISkinCanvas {
 public:
  void DrawFrame(const CPixmap&, const SkinRect&, const SkinRect&, FrameMode) override { ++calls; }
  void FillRect(const SkinRect&, std::uint32_t) override { ++calls; }
  void DrawTextLine(std::string_view, const SkinRect&, const CSkinFont&, std::uint32_t, TextPlacement) override {
    ++calls;
  }
  std::uint64_t calls = 0;
};

// A panel whose 1,100 selectors all sit on one page of 25 columns.
struct FullPanel {
  FullPanel() {
    view.SetupTheme(false, 100, "Modern", 100);
    view.CreateKeys();
    for (int i = 0; i < CPanelKeyView::kSelectors; ++i) {
      const int k = CPanelKeyView::kFunctionKeys + i;
      view.SetPictureAndParts(k, i % 3 == 0 ? 2 : 0, i % 3 == 0 ? 2 : 1);
      view.SetLegend(k, 0, "Selector name");
      view.SetLegend(k, 1, "L");
      view.ActivateKey(k);
    }
    view.SetColumns(25);
    view.Layout(0, -1, -1);
  }
  CBenchHost host;
  CPanelKeyView view{host};
};

void BM_LayoutEverything(benchmark::State& state) {
  FullPanel panel;
  for (auto _ : state) benchmark::DoNotOptimize(panel.view.Layout(0, -1, -1));
}
BENCHMARK(BM_LayoutEverything);

void BM_PaintEverything(benchmark::State& state) {
  FullPanel panel;
  CNullCanvas canvas;
  for (auto _ : state) panel.view.Paint(canvas, true);
  state.counters["draws"] = benchmark::Counter(static_cast<double>(canvas.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintEverything);

void BM_HitTestPerPointerMove(benchmark::State& state) {
  FullPanel panel;
  int x = 0;
  for (auto _ : state) {
    x = (x + 7) % 2700;
    benchmark::DoNotOptimize(panel.view.HitTest(MouseMessage::Move, 0, x, 100 + x / 2, false));
  }
}
BENCHMARK(BM_HitTestPerPointerMove);

}  // namespace
}  // namespace orun
