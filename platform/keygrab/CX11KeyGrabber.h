#pragma once
// Hot keys grabbed on the X server's root window through a connection of
// our own: a grabbed key with its modifiers (whatever the state of Caps
// Lock and Num Lock) reaches only us, every other stroke goes to the focused
// window. Auto-repeat is made detectable, so a held key repeats its press
// without releases in between. The program's event loop watches Fd() and
// calls Dispatch() when it is readable; Dispatch only calls the listener
// and the power-key handler, which only post.
//
// On a panel computer the power key (XF86PowerOff) is grabbed from the
// start, so pressing it asks the running window to shut down.
//
// Without an X display the grabber says once that hot keys are unavailable
// and grabs nothing.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/keygrab/IKeyGrabber.h"

namespace orun {

class CX11KeyGrabber final : public IKeyGrabber {
 public:
  // Opens the connection to $DISPLAY.
  CX11KeyGrabber();
  ~CX11KeyGrabber() override;
  CX11KeyGrabber(const CX11KeyGrabber&) = delete;
  CX11KeyGrabber& operator=(const CX11KeyGrabber&) = delete;

  bool IsAvailable() const { return m_display != nullptr; }
  // The connection's descriptor; -1 without a display.
  int Fd() const;
  // Handles every event that has arrived.
  void Dispatch();

  void SetListener(IKeyGrabListener* listener) override { m_listener = listener; }
  bool Grab(int virtualKey, HotKeyModifiers modifiers) override;
  void UngrabAll() override;
  // Grabs the power key; pressed runs on each press. False without a
  // display or a power key.
  bool GrabPowerKey(std::function<void()> pressed);

 private:
  struct Grabbed {
    int virtualKey;
    unsigned keycode;
    unsigned modifiers;
  };
  void GrabCombination(unsigned keycode, unsigned modifiers);
  void UngrabCombination(unsigned keycode, unsigned modifiers);

  void* m_display = nullptr;  // Display*
  unsigned long m_root = 0;
  unsigned m_numLockMask = 0;
  std::vector<Grabbed> m_grabs;
  IKeyGrabListener* m_listener = nullptr;
  unsigned m_powerKeycode = 0;
  std::function<void()> m_powerPressed;
};

}  // namespace orun
