#pragma once
// The panel refresh: builds every selector key of the window's range from
// the client's selector assignments, labels, options and connection states,
// in order:
//   1. main window: the hot-key table is cleared;
//   2. the client options are read;
//   3. each selector: layout markers, hidden own client and unplayable video
//      sources, information word and legends, colours, hot key, picture and
//      parts, online state, latching, restored and always-on talks and listens;
//   4. labels left to restore get their 2-byte talk and listen offs;
//   5. columns and layout, the name key (24) and the volume key (10);
//   6. main window: the split-screen companion is made or ended;
//   7. the function keys and voice-activity indications are refreshed.
// The presses it makes post their commands (except in modes 3 and 4), so the
// key road sends their talks and listens after the refresh.
//
// Threads: the user-interface thread only.
#include <cstdint>

#include "deskset/SelectorRange.h"

namespace orun {

class CClientConfigurationData;
class IHotKeyHook;
class CPanelKeyView;
class ISelectorSession;
class ISelectorWindow;
class IVideoService;
struct tagSelectorAssignment;
struct SelectorLabel;

struct PanelRefreshOptions {
  bool noControls = false;  // "/nocontrols"
  bool panelModel = false;
};

class CPanelRefresh {
 public:
  static constexpr std::uint32_t kInactiveDisabledLoginColour = 0x010101;

  // Everything outlives the refresh.
  CPanelRefresh(CPanelKeyView& view, ISelectorWindow& window, ISelectorSession& session,
                const CClientConfigurationData& tables, IVideoService& video, IHotKeyHook& hotKeys,
                PanelRefreshOptions options);

  void Run();
  // The selectors this window shows under the current assignments.
  SelectorRange ShownRange() const;

 private:
  struct Options {
    bool hideLegends = false;
    bool hideDisabled = false;
    bool centreZone = false;
    bool administrator = false;
    bool colours = false;  // button 0
    bool notify = true;    // programmatic presses post their command
    bool layoutEntries = true;
  };

  Options ReadOptions() const;
  void RefreshSelector(int selector, const tagSelectorAssignment& entry, const Options& options);
  void SetLayoutMarker(int key, std::uint8_t type, const Options& options);
  void SetTexts(int key, const tagSelectorAssignment& entry, const SelectorLabel& label);
  void SetPicture(int key, std::uint8_t type, const SelectorLabel& label, const Options& options);
  bool IsOnline(const SelectorLabel& label) const;
  void SetOnline(int key, const SelectorLabel& label, const Options& options);
  void SetLatching(int key, std::uint8_t type, const tagSelectorAssignment& entry, const SelectorLabel& label);
  void Restore(int key, std::int16_t labelId, const tagSelectorAssignment& entry, const Options& options);
  void SendLeftRestores();
  void LayOut();
  void FollowSplitScreen();

  CPanelKeyView& m_view;
  ISelectorWindow& m_window;
  ISelectorSession& m_session;
  const CClientConfigurationData& m_tables;
  IVideoService& m_video;
  IHotKeyHook& m_hotKeys;
  const PanelRefreshOptions m_options;
};

}  // namespace orun
