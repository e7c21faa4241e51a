#pragma once
// The main panel window (and its split-screen companion) as its toolkit-free
// logic drives it: the host of the key view plus the window's own decorations
// and states, its status line, shape, menus, the companion and the end of the
// window. The program's wx window implements it; tests use a fake.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "deskset/DesksetLoop.h"
#include "deskset/IPanelHost.h"

namespace orun {

// The window menu's items at the moment it opens.
struct WindowMenuState {
  bool restore = false, minimize = false, maximize = false, compact = false, expand = false;
  bool selectorVolumeReset = false, microphone = false, speaker = false;
  bool masterVolumeUp = false, masterVolumeDown = false;
  bool alwaysOnTop = false, alwaysOnTopChecked = false;
  bool statusWindow = false, statusWindowChecked = false;
  bool about = true;
  bool operator==(const WindowMenuState&) const = default;
};

// The selector menu's volume items; the rest follows the edit modes' rules.
struct SelectorMenuState {
  int key = -1;
  bool volumeUp = false, volumeDown = false;
};

class IDesksetDlgView : public IPanelHost {
 public:
  // The caption: shown, the window grows upward by its height; removed, it shrinks by it.
  virtual bool HasCaption() const = 0;
  virtual void SetCaption(bool shown) = 0;
  virtual void SetTopmost(bool on) = 0;
  // Raises the window and asks the desktop for the user's attention; a
  // window manager that refuses is no error.
  virtual void RaiseForAttention() = 0;
  // The status line under the key area, with the window's width; the window
  // grows or shrinks by its height.
  virtual void ShowStatusLine(bool shown) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // The window's shape: a rectangle of the client area, or none (the whole window).
  virtual void SetShape(const std::optional<SkinRect>& shape) = 0;
  // Maximised without a caption, the window goes full screen.
  virtual void ShowMaximized(bool fullScreen) = 0;
  virtual void ShowMinimized() = 0;
  virtual void ShowRestored() = 0;
  virtual void RestorePosition(const char* name) = 0;
  virtual void SavePosition(const char* name) = 0;
  // Repaints the whole client area.
  virtual void InvalidateAll() = 0;
  virtual void Beep() = 0;
  virtual void RunAboutBox() = 0;
  virtual void ShowWindowMenu(const WindowMenuState& state) = 0;
  virtual void ShowSelectorMenu(const SelectorMenuState& state) = 0;
  // "Are you sure you wish to shutdown the Orun Deskset?" (Yes/No); true for Yes.
  virtual bool AskShutDown() = 0;
  // Posts a command for the companion; it reaches it through this window's
  // queue (OnCompanionCommand), so one destroyed meanwhile gets nothing.
  virtual void PostToCompanion(int id, std::int32_t value) = 0;
  virtual void DestroyCompanion() = 0;
  // The sound server's device arrivals and removals reach the logic's OnDeviceChange.
  virtual void StartDeviceNotifications() = 0;
  virtual void StopDeviceNotifications() = 0;
  // Ends the modal run with the result (the window is then destroyed).
  virtual void EndPanel(PanelResult result) = 0;
  // The laid-out keys changed (for the panel report).
  virtual void KeysChanged() = 0;
};

}  // namespace orun
