/*
 * Translates between the panel's command numbers and toolkit menu ids in both directions through
 * one constant table, where a command's position gives its id.
 */
#include "deskset/wx/PanelMenuIds.h"

#include <wx/defs.h>

#include <array>
#include <cassert>

#include "deskset/DesksetDlgIds.h"

namespace orun::panel {
namespace {

// Every command the window and selector menus carry; an item's toolkit id is
// its place here past the toolkit's own ids.
constexpr std::array kMenuCommands{
    kRestore,          kMinimize,       kMaximize,       kCompact,
    kExpand,           kSelectorVolumeReset,             kMicrophone,
    kSpeaker,          kMasterVolumeUpMenu,              kMasterVolumeDownMenu,
    kAlwaysOnTop,      kStatusWindow,   kAbout,          kSelectorVolumeUpFromMenu,
    kSelectorVolumeDownFromMenu,        kReleaseRemoteTalk, kClientLogin,
    kDialPadFromMenu,  kDisconnect,
};
constexpr int kFirstItemId = wxID_HIGHEST + 1;
// The highest id used is kFirstItemId plus the table's size less one, so a table grown past the
// toolkit's limit stops the build.
static_assert(kFirstItemId + static_cast<int>(kMenuCommands.size()) <= 0x7FFF);

}  // namespace

int MenuItemId(int command) {
  for (std::size_t i = 0; i < kMenuCommands.size(); ++i) {
    if (kMenuCommands[i] == command) return kFirstItemId + static_cast<int>(i);
  }
  assert(false && "a menu command missing from the table");
  return wxID_NONE;
}

int CommandOfMenuItem(int itemId) {
  // The inverse of MenuItemId: kFirstItemId + 2 gives index 2, kMaximize, while an id below the
  // table gives a negative index.
  const int index = itemId - kFirstItemId;
  if (index < 0 || index >= static_cast<int>(kMenuCommands.size())) return -1;
  return kMenuCommands[static_cast<std::size_t>(index)];
}

}  // namespace orun::panel
