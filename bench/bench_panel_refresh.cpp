// The panel refresh of a full panel: 1,100 selector keys (talk, listen and
// split keys of 999 clients, half of them online, and party lines), each
// with its label read, legends, colours, hot key, picture, online state and
// restore looked at, then the layout.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "deskset/tests/SelectorFixture.h"

namespace orun {
namespace {

void BM_PanelRefresh1100Selectors(benchmark::State& state) {
  test::CSelectorRig rig;
  std::vector<test::Entry> entries;
  for (int i = 0; i < CPanelKeyView::kSelectors; ++i) {
    const int label = 10001 + i;
    if (i < 999) {
      rig.AddLabel(label, 0, 0, 0, i + 1, 10, "Client " + std::to_string(i + 1));
      rig.SetOnline(i + 1, i % 2 == 0);
    } else {
      rig.AddLabel(label, 0, 0, 1, i - 999, 0, "Party " + std::to_string(i - 999));
    }
    entries.push_back({static_cast<std::int16_t>(label), static_cast<std::uint8_t>(1 + i % 3), 0,
                       static_cast<std::uint16_t>(i % 50 == 0 ? 0x70 + i % 12 : 0)});
  }
  rig.SetEntries(entries, 0, 25);
  for (auto _ : state) {
    rig.refresh.Run();
    rig.host.posts.clear();
    rig.host.invalidated.clear();
  }
  state.SetItemsProcessed(state.iterations() * CPanelKeyView::kSelectors);
}
BENCHMARK(BM_PanelRefresh1100Selectors)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orun
