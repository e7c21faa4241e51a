/*
 * Gathers a label's identity, text, colours and flags inside one ReadLabels callback, so that they
 * all come from the same state of the tables.
 */
#include "deskset/SelectorLabel.h"

#include "client/CClientConfigurationData.h"
#include "common/records/UserInterfaceColors.h"

namespace orun {

SelectorLabel ReadSelectorLabel(const CClientConfigurationData& tables, int labelId, int textMode) {
  return tables.ReadLabels([&](const CLabelList& labels) {
    SelectorLabel label;
    // Below 10000 the list would read a client index: no selector names one.
    if (LabelSetIndex(labelId) < 0) return label;
    // Both early returns leave found false, and with it IsLocalClient, IsVideoSource and IsRemote,
    // so callers need no separate check before asking those.
    if (!labels.GetLabelIdentity(labelId, label.identity)) return label;
    label.found = true;
    label.text = labels.GetLabelText(labelId, textMode, true);
    std::uint32_t text = 0, background = 0;
    if (labels.GetSelectorTextColors(labelId, text, background)) {
      label.textColour = StripColorAlpha(text);
      label.backgroundColour = StripColorAlpha(background);
    }
    (void)labels.GetLatchDisable(labelId, label.latchDisable);
    (void)labels.GetLabelDisabled(labelId, label.loginDisabled);
    (void)labels.GetLabelFlagB(labelId, kShowSelectorWhenOffline, label.showWhenOffline);
    return label;
  });
}

}  // namespace orun
