#pragma once
// What the edit modes and selector commands need of their panel window
// beyond the key view: its timers, the panel refresh, the indications an
// edit mode hides, the companion, the context key and the dial pad. The
// panel window implements it; tests record.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <string>

namespace orun {

class IEditModeWindow {
 public:
  virtual ~IEditModeWindow() = default;
  // The window's timers 10005 and 10007 (CDesksetDlgLogic::StartTimer, StopTimer).
  virtual void StartTimer(int id, int ms) = 0;
  virtual void StopTimer(int id) = 0;
  virtual void RefreshPanel() = 0;
  // The voice-activity highlights of the labels that speak now.
  virtual void ShowVoiceActivity() = 0;
  // The blinks and talks of the call notifications that stand now.
  virtual void ApplyCallNotifications() = 0;
  // Queued for the companion, when there is one.
  virtual void PostToCompanion(int id, std::int32_t value) = 0;
  // The key under the context menu or last touched; 25 and above are selectors.
  virtual int ContextKey() const = 0;
  // The dial pad, made over the window with dialText (which outlives it)
  // and placed by the window's layout; destroyed by the window.
  virtual bool IsDialPadOpen() const = 0;
  virtual void OpenDialPad(std::string& dialText) = 0;
  virtual void DestroyDialPad() = 0;
  // The keys' looks changed (the panel report follows).
  virtual void KeysChanged() = 0;
};

}  // namespace orun
