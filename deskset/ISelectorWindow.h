#pragma once
// What the panel refresh and the restore road need of their panel window
// beyond the key view: the edit mode, whether it is the split-screen
// companion, making and ending the companion, a message box, the function
// keys and voice-activity indications (refreshed by the notifications'
// side) and posting a command to itself. CDesksetDlg implements it; tests
// record.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <string>

namespace orun {

class ISelectorWindow {
 public:
  virtual ~ISelectorWindow() = default;
  // 0 normal, 1-2 party-line editing, 3-4 selector assignment, 5-6 relocation.
  virtual int Mode() const = 0;
  virtual bool IsCompanion() const = 0;
  virtual bool HasCompanion() const = 0;
  // Makes the split-screen companion (its own refresh runs as it starts);
  // false when it cannot be made.
  virtual bool CreateCompanion() = 0;
  virtual void DestroyCompanion() = 0;
  virtual void ShowErrorMessage(const std::string& text) = 0;
  virtual void RefreshFunctionKeys() = 0;
  virtual void ShowVoiceActivity() = 0;
  virtual void PostCommand(std::uint32_t id, std::uint32_t parameter) = 0;
};

}  // namespace orun
