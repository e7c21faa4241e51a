#pragma once
// One panel window's selector keys as the window's services: the panel
// refresh (IPanelRefresh), the key road of 32779, 32880, 33008 and 33009
// (ISelectorKeyRoad) and the restore road of 33006 and 33002
// (IPanelNotifications; the session's other notifications are not handled
// here). In edit modes 1-6 a selector key's command goes to the edit modes.
// The main window's hot keys reach the window whose range shows the
// selector: a selector only the companion shows is handed to the companion.
//
// Threads: the user-interface thread only.
#include "deskset/CPanelRefresh.h"
#include "deskset/CSelectorKeyRoad.h"
#include "deskset/CSelectorRestore.h"
#include "deskset/IPanelNotifications.h"
#include "deskset/IPanelRefresh.h"
#include "deskset/ISelectorKeyRoad.h"
#include "deskset/ISelectorWindow.h"

namespace orun {

class IPanelAudioSwitch;
class IPanelEditModes;

struct PanelSelectorsParts {
  CPanelKeyView& keys;
  ISelectorWindow& window;
  ISelectorSession& session;
  IPanelAudioSwitch& audio;
  const CClientConfigurationData& tables;
  IVideoService& video;
  IHotKeyHook& hotKeys;
  IPanelEditModes& editModes;
};

struct PanelSelectorsOptions {
  bool groupPtt = false;  // "/groupptt"
  PanelRefreshOptions refresh;
};

class CPanelSelectors final : public IPanelRefresh, public ISelectorKeyRoad, public IPanelNotifications {
 public:
  // Every part outlives this object.
  CPanelSelectors(const PanelSelectorsParts& parts, PanelSelectorsOptions options);

  // The main window's companion, or null when it has none.
  void SetCompanion(CPanelSelectors* companion) { m_companion = companion; }

  void RefreshPanel() override { m_refresh.Run(); }
  // After the window's layout changed (paging, sizes) the bar's keys follow.
  void RefreshFunctionKeys() override { m_window.RefreshFunctionKeys(); }
  void OnSelectorCommand(std::uint32_t value) override;
  void OnMicrophoneKey() override { m_road.OnMicrophoneKey(m_refresh.ShownRange()); }
  void OnHotKey(bool pressed, int selector) override;
  void OnNotification(int id, std::int32_t value) override;

  CSelectorKeyRoad& Road() { return m_road; }
  SelectorRange ShownRange() const { return m_refresh.ShownRange(); }

 private:
  CPanelKeyView& m_keys;
  IPanelEditModes& m_editModes;
  ISelectorWindow& m_window;
  CSelectorKeyRoad m_road;
  CPanelRefresh m_refresh;
  CSelectorRestore m_restore;
  CPanelSelectors* m_companion = nullptr;
};

}  // namespace orun
