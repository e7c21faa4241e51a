/*
 * Fills the gaps in a set of window services, so that a holder of the completed copy can call them
 * without testing each pointer.
 */
#include "deskset/PanelWindowServices.h"

namespace orun {

PanelWindowServices PanelWindowServices::Completed() const {
  // Statics outlive every window, so the pointers handed out stay valid, and all completed copies
  // share these objects.
  static IPanelRefresh noRefresh;
  static ISelectorKeyRoad noSelectorKeys;
  static IPanelNotifications noNotifications;
  static IAudioKeys noAudioKeys;
  static IPanelDialogKeys noDialogKeys;
  static IPanelEditModes noEditModes;
  static IHotKeyHook noHotKeys;
  static IGeoMappingKey noGeoMapping;
  // Works on a copy: the original keeps its nulls. video and blinker pass through and may still be
  // null.
  PanelWindowServices s = *this;
  if (!s.refresh) s.refresh = &noRefresh;
  if (!s.selectorKeys) s.selectorKeys = &noSelectorKeys;
  if (!s.notifications) s.notifications = &noNotifications;
  if (!s.audioKeys) s.audioKeys = &noAudioKeys;
  if (!s.dialogKeys) s.dialogKeys = &noDialogKeys;
  if (!s.editModes) s.editModes = &noEditModes;
  if (!s.hotKeys) s.hotKeys = &noHotKeys;
  if (!s.geoMapping) s.geoMapping = &noGeoMapping;
  return s;
}

}  // namespace orun
