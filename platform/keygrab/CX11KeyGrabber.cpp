/*
 * Grabs keys on the root window over an X connection of its own and passes their presses and
 * releases to a listener. Grab turns a virtual key into a keycode and records it in m_grabs; when
 * Fd has input, Dispatch looks the keycode of each key event up there. The power key takes a
 * separate path to its own callback. The server refuses a grab later, as an X error, which a
 * process-wide handler logs. Without a display the public calls do nothing or report failure.
 */
#include "platform/keygrab/CX11KeyGrabber.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>

#include "platform/PlatformLog.h"
#include "platform/keygrab/VirtualKeyTable.h"

namespace orun {

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// A grab another client holds already fails asynchronously; Xlib's default
// handler would end the program. The handler is the process's: errors of
// other connections (the toolkit's) go on to the handler that was there.
std::vector<Display*> g_ownDisplays;
// Outlives the last display of ours, because OnXError stays installed and still has to pass on the
// errors of others.
XErrorHandler g_previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (std::find(g_ownDisplays.begin(), g_ownDisplays.end(), display) == g_ownDisplays.end()) {
    return g_previousHandler != nullptr ? g_previousHandler(display, error) : 0;
  }
  char text[128] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  PlatformLog("Hot keys: X request %d failed: %s", error->request_code, text);
  return 0;
}

void AdoptErrors(Display* display) {
  if (g_ownDisplays.empty()) {
    XErrorHandler previous = XSetErrorHandler(OnXError);
    // After all displays were released and a new one comes, the handler found is OnXError itself.
    // Storing it would make OnXError call itself without end on another connection's error.
    if (previous != OnXError) g_previousHandler = previous;
  }
  g_ownDisplays.push_back(display);
}

void ReleaseErrors(Display* display) {
  g_ownDisplays.erase(std::remove(g_ownDisplays.begin(), g_ownDisplays.end(), display), g_ownDisplays.end());
}

unsigned FindNumLockMask(Display* display) {
  unsigned mask = 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return Mod2Mask;
  const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      // The map has eight rows of max_keypermod keycodes, and the row number is the modifier's
      // bit. With 4 keys per row, Num Lock at entry 16 is in row 4, which gives 1 << 4, the value
      // of Mod2Mask.
      if (numLock != 0 && map->modifiermap[modifier * map->max_keypermod + i] == numLock) mask = 1u << modifier;
    }
  }
  XFreeModifiermap(map);
  return mask != 0 ? mask : Mod2Mask;
}

}  // namespace

CX11KeyGrabber::CX11KeyGrabber() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    // Shared by all instances, so a process without a display logs this once.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) PlatformLog("Hot keys: no X display, keyboard hot keys are unavailable");
    return;
  }
  m_display = display;
  AdoptErrors(display);
  m_root = DefaultRootWindow(display);
  Bool supported = False;
  // With detectable auto-repeat a held key sends repeated presses and a single release. Without it
  // a release comes before each repeat.
  XkbSetDetectableAutoRepeat(display, True, &supported);
  if (!supported) PlatformLog("Hot keys: the X server cannot report auto-repeat; a held key may press again");
  // Reads the keyboard and modifier maps now, so later grabs read nothing
  // from the connection behind the event loop's back.
  m_numLockMask = FindNumLockMask(display);
  // No events are selected on the root window; a passive grab delivers its key events without
  // that.
  XSelectInput(display, m_root, 0);
  XFlush(display);
}

CX11KeyGrabber::~CX11KeyGrabber() {
  if (m_display == nullptr) return;
  // Closing still syncs with the server and can bring in late errors, so the display is released
  // from the handler's list only afterwards.
  XCloseDisplay(AsDisplay(m_display));
  ReleaseErrors(AsDisplay(m_display));
}

int CX11KeyGrabber::Fd() const { return m_display != nullptr ? ConnectionNumber(AsDisplay(m_display)) : -1; }

void CX11KeyGrabber::GrabCombination(unsigned keycode, unsigned modifiers) {
  // A grab matches the modifier state exactly, so Caps Lock or Num Lock would defeat it. Each lock
  // state gets its own grab: Ctrl (4) with Num Lock at 16 is grabbed as 4, 6, 20 and 22.
  for (unsigned locks : {0u, static_cast<unsigned>(LockMask), m_numLockMask, LockMask | m_numLockMask}) {
    XGrabKey(AsDisplay(m_display), static_cast<int>(keycode), modifiers | locks, m_root, False, GrabModeAsync,
             GrabModeAsync);
  }
}

void CX11KeyGrabber::UngrabCombination(unsigned keycode, unsigned modifiers) {
  // Must go through the same four lock states as GrabCombination, or some grabs would stay behind.
  for (unsigned locks : {0u, static_cast<unsigned>(LockMask), m_numLockMask, LockMask | m_numLockMask}) {
    XUngrabKey(AsDisplay(m_display), static_cast<int>(keycode), modifiers | locks, m_root);
  }
}

bool CX11KeyGrabber::Grab(int virtualKey, HotKeyModifiers modifiers) {
  if (m_display == nullptr) return false;
  const std::uint32_t keysym = VirtualKeyToKeysym(virtualKey);
  const unsigned keycode = keysym != 0 ? XKeysymToKeycode(AsDisplay(m_display), keysym) : 0;
  if (keycode == 0) {
    PlatformLog("Hot keys: virtual key 0x%02X has no key on this keyboard; not grabbed", virtualKey);
    return false;
  }
  const unsigned mask = (modifiers.alt ? Mod1Mask : 0u) | (modifiers.ctrl ? ControlMask : 0u) |
                        (modifiers.shift ? ShiftMask : 0u);
  GrabCombination(keycode, mask);
  m_grabs.push_back({virtualKey, keycode, mask});
  // Xlib buffers requests; without the flush the grab could sit unsent while the caller waits for
  // events.
  XFlush(AsDisplay(m_display));
  // True means that the request was sent. A combination held by another client shows up only in
  // the log.
  return true;
}

void CX11KeyGrabber::UngrabAll() {
  if (m_display == nullptr) return;
  // The power key is not in m_grabs, so its grab and callback stay.
  for (const Grabbed& grabbed : m_grabs) UngrabCombination(grabbed.keycode, grabbed.modifiers);
  m_grabs.clear();
  XFlush(AsDisplay(m_display));
}

bool CX11KeyGrabber::GrabPowerKey(std::function<void()> pressed) {
  if (m_display == nullptr) return false;
  const unsigned keycode = XKeysymToKeycode(AsDisplay(m_display), XF86XK_PowerOff);
  if (keycode == 0) {
    PlatformLog("Hot keys: this keyboard has no power key");
    return false;
  }
  m_powerKeycode = keycode;
  m_powerPressed = std::move(pressed);
  // AnyModifier covers every lock state, so one grab is enough here.
  XGrabKey(AsDisplay(m_display), static_cast<int>(keycode), AnyModifier, m_root, False, GrabModeAsync, GrabModeAsync);
  XFlush(AsDisplay(m_display));
  return true;
}

void CX11KeyGrabber::Dispatch() {
  if (m_display == nullptr) return;
  Display* display = AsDisplay(m_display);
  // Runs until the queue is empty: events Xlib has already read no longer make the descriptor
  // readable and would wait for the next input.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MappingNotify) {
      // Sent to every client when the keyboard map changes. The refresh lets later keysym lookups
      // see the new map.
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    const bool down = event.type == KeyPress;
    if (m_powerKeycode != 0 && event.xkey.keycode == m_powerKeycode) {
      if (down && m_powerPressed) m_powerPressed();
      continue;
    }
    const unsigned state = event.xkey.state;
    const HotKeyModifiers modifiers{(state & Mod1Mask) != 0, (state & ControlMask) != 0, (state & ShiftMask) != 0};
    for (const Grabbed& grabbed : m_grabs) {
      // Compared by keycode alone, so a release still reaches the listener after its modifier was
      // let go first. The listener gets the modifiers as the event reports them.
      if (grabbed.keycode != event.xkey.keycode) continue;
      if (m_listener != nullptr) (void)m_listener->OnGrabbedKey(grabbed.virtualKey, down, modifiers);
      // A key grabbed with several modifier sets has several entries; stopping at the first gives
      // one call per event.
      break;
    }
  }
}

}  // namespace orun
