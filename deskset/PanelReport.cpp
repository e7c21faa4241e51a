/*
 * Turns the key view's visible keys and the statistics fields into plain text, one line per item,
 * and writes it to files when an environment variable names a path. The text builders work without
 * that variable, and the write functions build no text unless it is set. An unset or empty
 * variable counts as success, so false means a failed write.
 */
#include "deskset/PanelReport.h"

#include <cstdio>
#include <cstdlib>

#include "deskset/CPanelKeyView.h"
#include "client/CStatisticsLogic.h"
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
    unsigned legends = 0;
    for (int n = 0; n < CSkinButton::kLegendLines; ++n) {
      if (!key.Legend(n).empty()) legends |= 1u << n;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%d %d %d %d %d %u %x %d/%x \"", k, r.left, r.top, r.right, r.bottom,
                  static_cast<unsigned>(key.PartBits()), legends, face, static_cast<unsigned>(key.State()));
    text += line;
    // Appended outside the fixed buffer, so a long legend is not cut off.
    text += key.Legend(0);
    text += key.IsBlinking() ? "\" blink\n" : "\"\n";
  }
  return text;
}

namespace {

// The report's file name, or null when no report is asked for.
const char* ReportPath() {
  const char* path = std::getenv(kPanelReportVariable);
  return path != nullptr && *path != '\0' ? path : nullptr;
}

}  // namespace

bool WritePanelReport(const CPanelKeyView& keys) {
  const char* path = ReportPath();
  return path == nullptr || WriteFileAtomic(path, PanelReportText(keys));
}

std::string StatisticsReportText(const CStatisticsLogic& statistics) {
  std::string text;
  for (int id : CStatisticsLogic::FieldIds()) {
    text += std::to_string(id);
    text += " \"";
    text += statistics.Text(id);
    text += "\"\n";
  }
  return text;
}

bool WriteStatisticsReport(const CStatisticsLogic& statistics) {
  // The suffix keeps this report from overwriting the panel's, which uses the bare path.
  const char* path = ReportPath();
  return path == nullptr ||
         WriteFileAtomic(std::string(path) + kStatisticsReportSuffix, StatisticsReportText(statistics));
}

}  // namespace orun
