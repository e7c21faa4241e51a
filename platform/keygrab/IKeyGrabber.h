#pragma once
// System-wide keyboard hot keys: a key with its modifiers is grabbed, so its
// strokes reach the listener and no other program; every other key goes on
// to the focused window as before. Keys are named by the assignments'
// virtual-key codes (VirtualKeyTable.h). CX11KeyGrabber grabs on the X
// server; tests drive the listener by hand.
//
// Threads: the user-interface thread only; the listener is called there.

namespace orun {

struct HotKeyModifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool operator==(const HotKeyModifiers&) const = default;
};

class IKeyGrabListener {
 public:
  virtual ~IKeyGrabListener() = default;
  // A grabbed key went down (again for each auto-repeat) or up; modifiers
  // are those held at that moment. Returns whether the stroke was used.
  virtual bool OnGrabbedKey(int virtualKey, bool down, HotKeyModifiers modifiers) = 0;
};

class IKeyGrabber {
 public:
  virtual ~IKeyGrabber() = default;
  // Where grabbed strokes go; null stops delivery.
  virtual void SetListener(IKeyGrabListener* listener) = 0;
  // Grabs the key with exactly these modifiers (whatever the lock keys);
  // false when it cannot be (no display, a code without a key).
  virtual bool Grab(int virtualKey, HotKeyModifiers modifiers) = 0;
  // Gives back every key Grab took.
  virtual void UngrabAll() = 0;
};

}  // namespace orun
