#pragma once
// Commands 33008 and 33009: a keyboard hot key presses or releases its
// selector's key as a mouse press at (0, 0), which lies in none of its
// parts: a one-part key works its part, a split key its talk part, a key
// with a centre zone both; a press held 250 ms or more acts only while held.
// The window whose range shows the selector takes it (the main window hands
// a selector only its companion shows to the companion).
//
// Threads: the user-interface thread only.

namespace orun {

class CPanelKeyView;

// False (nothing done) when the selector is not a key in use.
bool ApplyHotKeyCommand(CPanelKeyView& view, int selector, bool press);

}  // namespace orun
