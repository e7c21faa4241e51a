/*
 * Gives a key view its pictures, spacing and colours from the session's configuration. For each
 * picture a helper yields either a path that can be loaded now or an empty string, on which the
 * caller falls back to the built-in picture. A missing or outdated file is requested on the way,
 * so running the load again once the file is there picks it up. Nothing is remembered here between
 * runs.
 */
#include "deskset/PanelImages.h"

#include "common/base/DataFile.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/IPanelWindowSession.h"

namespace orun {
namespace {

// The file's path when it is there with the configured checksum; empty otherwise
// (asked of the server unless its name was refused).
std::string UsableImage(IPanelWindowSession& session, PanelImageKind kind, const std::string& folder) {
  const PanelImageFile file = session.ImageFile(kind);
  if (file.name.empty()) return {};
  const std::string path = DataFilePath(folder, file.name);
  if (path.empty()) return {};
  std::uint16_t sum = 0;
  // An unreadable file and a differing sum both end in the request below, whose result is dropped
  // because the built-in picture serves either way.
  if (ComputeFileChecksum(file.name, folder, sum) && sum == file.checksum) return path;
  (void)session.RequestImageFile(file.name);
  return {};
}

}  // namespace

void LoadPanelImages(CPanelKeyView& keys, IPanelWindowSession& session, const std::string& dataFolder,
                     const std::string& selectorStyle) {
  const std::string logo = UsableImage(session, PanelImageKind::Logo, dataFolder);
  if (logo.empty()) {
    keys.LoadDefaultLogo();
  } else {
    keys.LoadLogo(logo);
  }
  const PanelLookSettings look = session.LookSettings();
  // Classic ends here, so the two background pictures are neither checked nor requested and the
  // configured colours are not passed on.
  if (selectorStyle == "Classic") {
    keys.SetSpacing(look.rowGap, look.columnGap);
    return;
  }
  const std::string background = UsableImage(session, PanelImageKind::WindowBackground, dataFolder);
  if (background.empty()) {
    keys.LoadDefaultBackground();
  } else {
    keys.LoadBackground(background);
  }
  const std::string selectorBackground = UsableImage(session, PanelImageKind::SelectorBackground, dataFolder);
  if (selectorBackground.empty()) {
    keys.LoadDefaultSelectorBackground();
  } else {
    keys.LoadSelectorBackground(selectorBackground);
  }
  keys.SetBannerColour(look.bannerColour);
  keys.SetBarColour(look.barColour);
  keys.SetKeyAreaColour(look.keyAreaColour);
  keys.SetSpacing(look.rowGap, look.columnGap);
  CSelectorSettings& settings = keys.Settings();
  settings.SetDefaultColours(look.normalText, look.normalBackground);
  settings.SetHighlightDefaults(look.illuminatedText, look.illuminatedBackground);
  settings.SetDefaultInactiveColours(look.disabledText, look.disabledBackground);
}

}  // namespace orun
