#pragma once
// The bar's edit, page and selector-volume keys (13-20) follow the client's
// panel buttons and the key view's paging; they are laid out again only
// when one of them appeared or went. The reveal key (17) is always offered
// by servers older than 4.0.0-0, which know no such button, and its face
// and the reveal state follow HIDE_DISABLED_SELECTORS.
//
//   key 13 button 0 (party-line assignment)   key 17 button 4 (reveal hidden selectors)
//   key 14 button 3 (selector assignment)     key 18 a further page
//   key 15 button 6 (selector relocation)     key 19 not on the first page
//   key 16 button 5 (geo mapping)             key 20 button 1 (selector volume)
//
// Threads: the user-interface thread.
#include <array>
#include <cstdint>

#include "deskset/DesksetDlgIds.h"

namespace orun {

class CClientConfigurationData;
class CPanelKeyView;

struct FunctionKeyInputs {
  std::array<bool, 7> buttons{};  // PanelButton 0..6 of this client's options
  bool serverBefore4 = false;     // the server's version is older than 4.0.0-0
  bool hideDisabledSelectors = false;
};

struct FunctionKeyRefresh {
  bool laidOut = false;     // a key changed and the bar was laid out again
  int revealFace = panel::kFaceRevealShown;  // kFaceRevealHidden while disabled selectors are hidden
  bool revealState = true;  // the reveal key's state: the opposite of the option
};

// This client's buttons and display option from the tables; serverVersion
// is the packed version the login accepted.
FunctionKeyInputs ReadFunctionKeyInputs(const CClientConfigurationData& tables, int ownClient,
                                        std::uint32_t serverVersion);

FunctionKeyRefresh RefreshFunctionKeys(CPanelKeyView& view, const FunctionKeyInputs& inputs);

}  // namespace orun
