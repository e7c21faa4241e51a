/*
 * Gathers the configuration into plain inputs, then makes the bar's keys match them. Reading and
 * applying are separate, so the refresh itself needs no tables, only the inputs and the view's
 * paging state.
 */
#include "deskset/FunctionKeyRefresh.h"

#include "client/CClientConfigurationData.h"
#include "common/base/CSoftwareVersion.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/DesksetDlgIds.h"

namespace orun {
namespace {

// Shows or hides key k as wanted; true when it changed.
bool FollowCondition(CPanelKeyView& view, int k, bool wanted) {
  // A key already in the wanted state is left alone, so a repeated refresh reports no change and
  // causes no new layout.
  const bool hidden = view.Key(k).IsHidden();
  if (wanted && hidden) {
    view.ShowKey(k);
    return true;
  }
  if (!wanted && !hidden) {
    view.HideKey(k);
    return true;
  }
  return false;
}

}  // namespace

FunctionKeyInputs ReadFunctionKeyInputs(const CClientConfigurationData& tables, int ownClient,
                                        std::uint32_t serverVersion) {
  FunctionKeyInputs inputs;
  for (int b = 0; b < static_cast<int>(inputs.buttons.size()); ++b) {
    bool on = false;
    // A failed read counts as off, the same as a button that is disabled.
    inputs.buttons[b] = tables.GetButtonEnable(ownClient, b, on) && on;
  }
  bool hide = false;
  inputs.hideDisabledSelectors =
      tables.GetDisplayOption(ownClient, CClientConfigurationData::DisplayOption::HideDisabledSelectors, hide) &&
      hide;
  CSoftwareVersion server;
  server.SetPacked(serverVersion);
  inputs.serverBefore4 = server.IsOlderThan(4, 0, 0, 0);
  return inputs;
}

FunctionKeyRefresh RefreshFunctionKeys(CPanelKeyView& view, const FunctionKeyInputs& inputs) {
  const auto& b = inputs.buttons;
  // Position i stands for key 13 + i, so the order matters: i = 4 is key 17, wanted with button 4
  // or an old server.
  const bool wanted[] = {b[0], b[3], b[6], b[5], b[4] || inputs.serverBefore4, view.HasNextPage(),
                         view.HasPreviousPage(), b[1]};
  bool changed = false;
  // The |= still calls FollowCondition after an earlier key has changed; a short-circuiting ||
  // would skip the remaining keys.
  for (int i = 0; i < static_cast<int>(std::size(wanted)); ++i) changed |= FollowCondition(view, 13 + i, wanted[i]);
  FunctionKeyRefresh refresh;
  refresh.revealFace = inputs.hideDisabledSelectors ? panel::kFaceRevealHidden : panel::kFaceRevealShown;
  refresh.revealState = !inputs.hideDisabledSelectors;
  view.SetFunctionKeyState(refresh.revealFace, false, true, 0);
  if (changed) {
    view.Layout(CPanelKeyView::kBar, -1, -1);
    refresh.laidOut = true;
  }
  return refresh;
}

}  // namespace orun
