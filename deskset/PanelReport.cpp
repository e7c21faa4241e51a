#include "deskset/PanelReport.h"

#include <cstdio>
#include <cstdlib>

#include "deskset/CPanelKeyView.h"
#include "platform/File.h"

namespace orun {

std::string PanelReportText(const CPanelKeyView& keys) {
  std::string text;
  const int end = CPanelKeyView::kFunctionKeys + keys.SelectorCount();
  for (int k = 0; k < end; ++k) {
    const CSkinButton& key = keys.Key(k);
    if (!key.IsCreated() || !key.IsShown() || key.IsHidden()) continue;
    const SkinRect& r = key.ClientRect();
    const int face = key.PictureCount() > 0 && k < CPanelKeyView::kFunctionKeys ? key.PairIndex() : key.PictureIndex();
    char line[160];
    std::snprintf(line, sizeof line, "%d %d %d %d %d %u %d/%x \"", k, r.left, r.top, r.right, r.bottom,
                  static_cast<unsigned>(key.PartBits()), face, static_cast<unsigned>(key.State()));
    text += line;
    text += key.Legend(0);
    text += key.IsBlinking() ? "\" blink\n" : "\"\n";
  }
  return text;
}

bool WritePanelReport(const CPanelKeyView& keys) {
  const char* path = std::getenv(kPanelReportVariable);
  if (path == nullptr || *path == '\0') return true;
  return WriteFileAtomic(path, PanelReportText(keys));
}

}  // namespace orun
