#pragma once
// One panel window's own services, made together and handed to its logic as
// PanelWindowServices: the selector keys (panel refresh, key road, restore
// road), the session's notifications over them, the window's side of the
// process-wide hot-key hook, the selectors' blinker, the edit modes with the
// selector commands and, in the main window, the audio keys and the
// configuration and options keys. Each window (the main one and its
// split-screen companion) owns one; services still to come join here as
// members. The main window's video and geo-mapping key, which the window
// makes, pass through to its logic (and the video to both windows'
// selectors).
//
// Threads: the user-interface thread only.
#include <memory>

#include "deskset/CPanelEditModes.h"
#include "deskset/CPanelAudioKeys.h"
#include "deskset/CPanelDialogKeys.h"
#include "deskset/CPanelNotifications.h"
#include "deskset/CPanelSelectors.h"
#include "deskset/CSelectorBlinker.h"
#include "deskset/FunctionKeyRefresh.h"
#include "deskset/IPanelEditModes.h"
#include "deskset/PanelWindowServices.h"

namespace orun {

class CHotKeyHook;
class CPanelHotKeys;
class IEditModeSession;
class IEditModeWindow;
class IAudioKeySession;
class IConfigurationDialogRunner;
class IOptionsDialogRunner;
class ISkinKeyWindow;
class IWindowAttention;

// What the program gives every panel window's services. The selectors need
// the session, its audio switch and the tables: with any of them null the
// window has no selectors (its refresh and key road do nothing). The edit
// modes need the selectors, the session's edit side and the window's.
struct PanelServiceSources {
  ISelectorSession* selectorSession = nullptr;
  IPanelAudioSwitch* audioSwitch = nullptr;
  CClientConfigurationData* tables = nullptr;
  CHotKeyHook* hotKeyHook = nullptr;  // the process-wide hook; null: no hot keys
  const IClock* clock = nullptr;      // the blinks' clock; null: ProcessClock()
  IEditModeSession* editSession = nullptr;  // null: the panel stays in mode 0
  // The main window's video, which its companion's selectors share; null:
  // the video sources' selectors stay hidden.
  IVideoService* video = nullptr;
  IGeoMappingKey* geoMapping = nullptr;  // the main window's geo key; null: it does nothing
  // The main window's audio keys (with the audio switch); null: none.
  IAudioKeySession* audioKeySession = nullptr;
  // The main window's configuration (not editable) and options dialogs
  // (with the selector session and tables); null: the keys do nothing.
  IConfigurationDialogRunner* configurationDialog = nullptr;
  IOptionsDialogRunner* optionsDialog = nullptr;
};

// The window the services belong to.
struct PanelServiceWindow {
  CPanelKeyView& keys;
  ISelectorWindow& window;
  ISkinKeyWindow& keyWindow;  // where the hot-key hook posts 33008 and 33009
  PanelSelectorsOptions options;
  IEditModeWindow* editWindow = nullptr;  // null: the panel stays in mode 0
};

class CPanelWindowServicesOwner {
 public:
  // Everything given outlives this object.
  CPanelWindowServicesOwner(const PanelServiceSources& sources, const PanelServiceWindow& window);
  ~CPanelWindowServicesOwner();
  CPanelWindowServicesOwner(const CPanelWindowServicesOwner&) = delete;
  CPanelWindowServicesOwner& operator=(const CPanelWindowServicesOwner&) = delete;

  // What the window's logic gets; the ones not made stay null (no-ops).
  PanelWindowServices Services();

  // The main window's companion (null: none): hot keys of selectors only it shows go there.
  void SetCompanion(CPanelWindowServicesOwner* companion);

  // The window's edit mode (0 without edit modes).
  int Mode() const { return EditModes().Mode(); }
  // Shows and hides the bar's keys 13-20 as the client's options and the paging say.
  FunctionKeyRefresh RefreshFunctionKeys();

  bool HasSelectors() const { return m_selectors != nullptr; }
  void RefreshPanel() {
    if (m_selectors) m_selectors->RefreshPanel();
  }
  CSelectorBlinker& Blinker() { return m_blinker; }

  // The window logic, made after its services, which calls and posts on a
  // notification's behalf.
  void SetAttention(IWindowAttention* attention);
  // After a refresh in mode 0: the voice-active labels' keys are lit again.
  void ShowVoiceActivity();
  // The notifications (null without selectors): the edit modes tell them when a mode ends.
  CPanelNotifications* Notifications() { return m_notifications.get(); }

 private:
  PanelServiceSources m_sources;
  const IPanelEditModes& EditModes() const {
    return m_editModes ? static_cast<const IPanelEditModes&>(*m_editModes) : m_noEditModes;
  }

  CPanelKeyView& m_keys;
  IPanelEditModes m_noEditModes;
  std::unique_ptr<CPanelEditModes> m_editModes;
  IHotKeyHook m_noHotKeys;
  std::unique_ptr<CPanelHotKeys> m_hotKeys;
  std::unique_ptr<CPanelSelectors> m_selectors;
  CSelectorBlinker m_blinker;
  std::unique_ptr<CPanelNotifications> m_notifications;
  std::unique_ptr<CPanelAudioKeys> m_audioKeys;
  std::unique_ptr<CPanelDialogKeys> m_dialogKeys;
};

}  // namespace orun
