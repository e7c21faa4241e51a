#pragma once
// The services the main panel window hands its selectors, notifications,
// audio keys, edit modes, hot keys, video, geo-mapping key and blinks to.
// Each not given is a no-op.
#include "deskset/IAudioKeys.h"
#include "deskset/IGeoMappingKey.h"
#include "deskset/IHotKeyHook.h"
#include "deskset/IPanelEditModes.h"
#include "deskset/IPanelDialogKeys.h"
#include "deskset/IPanelNotifications.h"
#include "deskset/IPanelRefresh.h"
#include "deskset/ISelectorKeyRoad.h"

namespace orun {

class CSelectorBlinker;
class IVideoService;

struct PanelWindowServices {
  IPanelRefresh* refresh = nullptr;
  ISelectorKeyRoad* selectorKeys = nullptr;
  IPanelNotifications* notifications = nullptr;
  IAudioKeys* audioKeys = nullptr;
  IPanelDialogKeys* dialogKeys = nullptr;  // the configuration and options keys
  IPanelEditModes* editModes = nullptr;
  IHotKeyHook* hotKeys = nullptr;
  IVideoService* video = nullptr;  // released at destruction when loaded
  IGeoMappingKey* geoMapping = nullptr;
  // Ticked by the window's 50 ms timer (10000); null: the keys move on by
  // the timer's period.
  CSelectorBlinker* blinker = nullptr;

  // Every null one replaced by a shared no-op.
  PanelWindowServices Completed() const;
};

}  // namespace orun
