#pragma once
// What the selector-assignment dialog asks of the panel's main window while
// it adds a selector: the new key made passive, every selector deactivated
// without notification, the window's commands (33002 refresh, 33015 leave
// assignment mode) posted, and the new key released as by the mouse at
// (0, 0) inside it, which posts its selector command (32779) behind the
// refresh, so the window makes it the chosen key, ready to be placed.
//
// Threads: user-interface thread only.
#include <cstdint>

namespace orun {

// The window commands the dialog posts, both with value 0.
inline constexpr int kRefreshPanelCommand = 33002;
inline constexpr int kSelectorAssignmentModeCommand = 33015;

class ISelectorAssignmentPanel {
 public:
  virtual ~ISelectorAssignmentPanel() = default;
  // key: the key view's index (selector i is key i + 25).
  virtual void SetSelectorKeyPassive(int key) = 0;
  virtual void DeactivateAllSelectors() = 0;
  // Queued for the window's thread; handled after the caller returns.
  virtual void PostCommand(int id, std::int32_t value) = 0;
  virtual void ReleaseSelectorKey(int key) = 0;
};

}  // namespace orun
