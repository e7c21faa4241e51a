/*
 * Runs one skin key, from its rectangles and mouse state to its latched parts, blinking, slider
 * knob and posted commands. OnMouse passes messages on to the move, press and release handlers,
 * and like Draw it does nothing unless IsUsable accepts the picture index and part count. On a
 * selector the press marks parts pending, the release latches them or turns them off, and
 * PostSelector reports the resulting bits. Design rectangles are the base from which Place derives
 * the client and window ones, so whatever moves the knob must move its design rectangle too.
 */
#include "deskset/CSkinButton.h"

#include <algorithm>

#include "deskset/CSkinKeyPainter.h"

namespace orun {
namespace {


}  // namespace

CSkinButton::CSkinButton(CSelectorSettings& settings) : m_settings(settings) {}

bool CSkinButton::Create(const CSkinImage* picture, int x, int y, std::uint32_t commandId0, HitShape hitShape,
                         std::uint32_t value, std::uint32_t style, int pairIndex, std::uint32_t state,
                         const CSkinImage* secondPicture, int sx, int sy) {
  m_command[0] = {commandId0, kFunctionKeyParameter};
  // For a toggle key value is the id of a second command; for other keys it is the parameter of
  // the first.
  if (style & kStyleToggle) {
    m_command[1] = {value, kFunctionKeyParameter};
  } else {
    m_command[0].parameter = value;
    // A one-command key whose face selects the second picture row (the
    // reveal key's 1021) still posts its command.
    m_command[1] = m_command[0];
  }
  m_state = state;
  m_toggleMemory = state;
  m_style = style;
  m_pairIndex = pairIndex;
  // Without a picture the key gets size 0, yet AddPicture below still stores the null as picture
  // 0.
  const int w = picture ? picture->GetDisplayFrameWidth() : 0;
  const int h = picture ? picture->GetDisplayFrameHeight() : 0;
  m_designRect = RectOfSize(x, y, w, h);
  m_windowRect = m_designRect;
  m_clientRect = m_designRect;
  m_pictureCount = 0;
  AddPicture(picture);
  // On a slider the first picture is the knob, and the second is the track it runs in.
  if ((style & kStyleSliderBit) && secondPicture) {
    m_trackDesignRect =
        RectOfSize(sx, sy, secondPicture->GetDisplayFrameWidth(), secondPicture->GetDisplayFrameHeight());
    m_trackWindowRect = m_trackDesignRect;
    m_trackClientRect = m_trackDesignRect;
    AddPicture(secondPicture);
  }
  m_tracking = false;
  m_hitShape = hitShape;
  m_created = true;
  return true;
}

void CSkinButton::AddPicture(const CSkinImage* image) {
  if (m_pictureCount < kMaxPictures) m_picture[m_pictureCount++] = image;
}

// Index -1 passes even when there are no pictures. The part count matters only for selectors.
bool CSkinButton::IsUsable() const {
  if (m_pictureIndex >= m_pictureCount || m_pictureIndex < -1) return false;
  return !IsSelector() || (m_partCount >= 1 && m_partCount <= 3);
}

bool CSkinButton::IsOnKey(int x, int y) const {
  if (!m_clientRect.Contains(x, y)) return false;
  if (m_hitShape != HitShape::Ellipse) return true;
  // The ellipse inscribed in the client rectangle, tested at pixel centres.
  const double a = m_clientRect.Width() / 2.0;
  // In a 20 by 10 rectangle at 0,0 the half axes are 10 and 5. Point 0,0 gives dx -0.95 and dy
  // -0.9, whose squares add up to about 1.71, so the corner is off the key.
  const double b = m_clientRect.Height() / 2.0;
  const double dx = (x + 0.5 - m_clientRect.left - a) / a;
  const double dy = (y + 0.5 - m_clientRect.top - b) / b;
  return dx * dx + dy * dy <= 1.0;
}

bool CSkinButton::OnMouse(ISkinKeyWindow& wnd, MouseMessage msg, std::uint32_t buttons, int x, int y, bool force) {
  if (!IsUsable()) return false;
  bool inside = m_clientRect.Contains(x, y);
  // An inactive key still reports whether the point is in its rectangle, without the ellipse test,
  // but reacts to nothing unless forced.
  if (!force && IsInactive()) return inside;
  if (m_style & kStylePassive) return false;
  if (inside) inside = IsOnKey(x, y);
  // A tracking key goes on with inside false, which is how the handlers learn that the mouse has
  // left and end hover and press.
  if (!m_tracking && !inside) return false;
  switch (msg) {
    case MouseMessage::Move:
      if (!IsInactive()) OnMouseMove(wnd, buttons, x, y, inside);
      break;
    case MouseMessage::LeftButtonDown:
      if (!IsInactive()) OnLButtonDown(wnd, x, y, inside);
      break;
    case MouseMessage::LeftButtonUp:
      // Not held back for an inactive key: a forced release on a passive one still posts its
      // present bits.
      OnLButtonUp(wnd, x, y, inside);
      break;
    case MouseMessage::Other:
      break;
  }
  return inside;
}

void CSkinButton::PostSelector(ISkinKeyWindow& wnd, std::uint32_t bits) {
  const Command& command = m_command[m_pairIndex];
  // The low 16 bits are the command's parameter and the part bits sit above them: bits 3 with
  // parameter 7 give 0x30007.
  wnd.PostCommand(command.id, bits << 16 | command.parameter);
}

void CSkinButton::PressSelector(ISkinKeyWindow& wnd, int x, int y) {
  int pressed = 0;
  if (m_partCount > 1) {
    pressed = 1;  // a point on no part counts as the right part
    for (int i = 0; i < m_partCount; ++i) {
      if (m_partRect[i].Contains(x, y)) {
        pressed = i;
        break;
      }
    }
  }
  m_state = (m_state | kKeyPressed) & ~kKeyUp;
  if (m_pictureIndex == 5) {
    // The single-part picture F toggles on each press, without the timer.
    m_latched[0] = !m_latched[0];
  } else {
    // A three-part key: left third part 0, right third part 1, middle both.
    const bool actsOnPart0 = m_partCount == 3 ? pressed != 2 : pressed == 0;
    const bool actsOnPart1 = m_partCount == 3 ? pressed != 0 : pressed == 1;
    for (int part = 0; part < 2; ++part) {
      if (!(part == 0 ? actsOnPart0 : actsOnPart1)) continue;
      // A latched part turns off with the press itself. An unlatched one becomes pending, and
      // ReleaseSelector decides by the timer whether it stays on.
      if (m_latched[part]) {
        m_latched[part] = false;
      } else {
        m_pending[part] = true;
        m_pressTimer.Restart();
      }
    }
  }
  // The bits go out with the press; the release posts again only when it turned a part off.
  PostSelector(wnd, PartBits());
}

void CSkinButton::OnLButtonDown(ISkinKeyWindow& wnd, int x, int y, bool inside) {
  if (m_passive) return;
  if (inside) {
    m_tracking = true;
    if (m_style == kStyleSelector) {
      PressSelector(wnd, x, y);
    } else if (m_state & kKeyUp) {
      m_state |= kKeyPressed;
    }
    m_state |= kKeyHover;
    if (IsSlider()) m_lastMouse = {x, y};
  } else {
    if ((m_state & kKeyPressed) && (m_style & kStyleMomentary)) m_state = kKeyUp;
    m_state &= ~kKeyHover;
    m_tracking = false;
  }
  wnd.Invalidate(m_clientRect);
}

// Settles the pending parts when a press ends and returns whether one of them went off. A part
// released before the timer expires latches; one held longer, or marked as no-latch, goes off.
bool CSkinButton::ReleaseSelector() {
  m_state = (m_state & ~kKeyPressed) | kKeyUp;
  bool turnedOff = false;
  for (int part = 0; part < 2; ++part) {
    if (!m_pending[part]) continue;
    m_pending[part] = false;
    if (!m_noLatch[part] && !m_pressTimer.IsExpired()) {
      m_latched[part] = true;  // a quick click keeps the part on
    } else {
      turnedOff = turnedOff || !m_latched[part];
    }
  }
  return turnedOff;
}

void CSkinButton::PostSliderValue(ISkinKeyWindow& wnd) {
  // A knob as wide as its track has nowhere to move: its value is 0.
  const int travel = m_trackClientRect.Width() - m_clientRect.Width();
  // With a track from 100 to 300 and a knob 20 wide the travel is 180, so a knob at 190 posts 90 *
  // 100 / 180 = 50.
  const int value = travel > 0 ? (m_clientRect.left - m_trackClientRect.left) * 100 / travel : 0;
  wnd.PostCommand(m_command[m_pairIndex].id, static_cast<std::uint32_t>(value));
}

void CSkinButton::OnLButtonUp(ISkinKeyWindow& wnd, int x, int y, bool inside) {
  // A click leaves a passive key's parts as they are and only posts their bits again.
  if (m_passive) {
    if (inside) {
      wnd.Invalidate(m_clientRect);
      PostSelector(wnd, PartBits());
    }
    return;
  }
  if (IsInactive()) return;
  if (IsSlider()) {
    PostSliderValue(wnd);
    m_state = kKeyUp;
    if (inside) m_state |= kKeyHover;
    m_tracking = inside;
    wnd.Invalidate(m_trackClientRect);
    return;
  }
  if (inside) {
    // A release that had no press before it gets the press step first. PressSelector clears
    // kKeyUp, so a selector already pressed is not pressed twice.
    if (m_state & kKeyUp) OnLButtonDown(wnd, x, y, true);
    if (m_state & kKeyPressed) {
      // Posted before the index flips below, so a two-command key sends its current command and
      // keeps the other for the next click.
      if (m_style != kStyleSelector) wnd.PostCommand(m_command[m_pairIndex].id, m_command[m_pairIndex].parameter);
      if (IsSelector() && ReleaseSelector()) PostSelector(wnd, PartBits());
      if (m_style & kStyleMomentary) m_state = kKeyUp;
      if (m_style == kStyleTwoCommand) m_pairIndex ^= 1;
      // The memory holds the toggle's position apart from m_state, whose pressed and hover bits
      // change under the mouse.
      if (m_style == kStyleToggle) m_state = m_toggleMemory = (m_toggleMemory & kKeyUp) ? kKeyPressed : kKeyUp;
    }
    const std::uint32_t id = m_command[0].id;
    if (id == kMaximizeCommand || id == kMinimizeCommand || id == kCompactCommand) {
      m_tracking = false;  // the window is about to change under the mouse
    } else {
      m_state |= kKeyHover;
      m_tracking = true;
    }
  } else {
    if ((m_state & kKeyPressed) && (m_style & kStyleMomentary)) m_state = kKeyUp;
    m_state &= ~kKeyHover;
    m_tracking = false;
  }
  wnd.Invalidate(m_clientRect);
}

void CSkinButton::SetInactive(bool inactive) {
  if (inactive) {
    m_state |= kKeyInactive;
  } else {
    m_state &= ~kKeyInactive;
  }
}

// The reverse of PostSliderValue: with a track at 100 and a travel of 180, 50 percent puts the
// knob at 190. It neither posts nor repaints.
void CSkinButton::PlaceKnob(int percent) {
  // Outside 0-100 the knob would leave its track.
  const int travel = m_trackDesignRect.Width() - m_designRect.Width();
  const int left = m_trackDesignRect.left + travel * std::clamp(percent, 0, 100) / 100;
  const int move = left - m_designRect.left;
  m_designRect = m_designRect.Moved(move, 0);
  m_clientRect = m_clientRect.Moved(move, 0);
}

void CSkinButton::DragKnob(ISkinKeyWindow& wnd, int x, int y) {
  if (x == m_lastMouse.x && y == m_lastMouse.y) return;
  const int d = x - m_lastMouse.x;
  int move = d;
  // The move is cut to the room left on that side: with 5 pixels free on the left and d at -8, the
  // knob moves by -5.
  if (d < 0 && m_clientRect.left - m_trackClientRect.left < -d) {
    move = m_trackClientRect.left - m_clientRect.left;  // pinned to the left end
  } else if (d >= 0 && m_trackClientRect.right - m_clientRect.right < d) {
    move = m_trackClientRect.right - m_clientRect.right;  // pinned to the right end
  }
  m_clientRect = m_clientRect.Moved(move, 0);
  m_designRect = m_designRect.Moved(move, 0);
  // The real mouse point is kept even when the knob was pinned, so the knob moves back as soon as
  // the mouse turns.
  m_lastMouse = {x, y};
  PostSliderValue(wnd);
  wnd.Invalidate(m_trackClientRect);
  m_tracking = true;
}

void CSkinButton::OnMouseMove(ISkinKeyWindow& wnd, std::uint32_t buttons, int x, int y, bool inside) {
  if (m_passive || (m_style & kStylePassive)) return;
  // A drag goes on with the pointer off the knob, since inside is not looked at here.
  if (IsSlider() && buttons == kMouseLeftButton) {
    DragKnob(wnd, x, y);
    return;
  }
  if (inside) {
    // This assignment also drops kKeyHover, so the test below sets it again and repaints the key
    // as pressed.
    if (buttons == kMouseLeftButton && (m_state & kKeyUp)) m_state = kKeyPressed;
    if (!(m_state & kKeyHover)) {
      m_state |= kKeyHover;
      wnd.Invalidate(m_clientRect);
    }
    m_tracking = true;
    return;
  }
  if ((m_state & kKeyPressed) && (m_style & kStyleMomentary)) m_state = kKeyUp;
  // Leaving a held selector ends it as a release does: long presses turn
  // off, quick clicks stay latched.
  if (IsSelector() && (m_state & kKeyPressed)) OnLButtonUp(wnd, x, y, true);
  // Must follow OnLButtonUp, which was told the point is inside and so has set hover and tracking
  // again.
  m_state &= ~kKeyHover;
  wnd.Invalidate(m_clientRect);
  m_tracking = false;
}

// Passing no buttons keeps a slider from taking the made-up point for a drag.
void CSkinButton::OnCaptureLost(ISkinKeyWindow& wnd) {
  if (!m_tracking || m_passive || IsInactive()) return;
  // A point no key holds: the key takes it as the mouse leaving.
  OnMouseMove(wnd, 0, m_clientRect.left - 1, m_clientRect.top - 1, false);
}

void CSkinButton::Draw(ISkinCanvas& canvas) {
  if (!IsUsable()) return;
  // A split key picks its picture by the parts that are on: 2 for both, 3 for part 0, 4 for part
  // 1. With neither on the index stays as it was.
  if (m_partCount >= 2 && m_pictureIndex >= 0) {
    if (IsPartOn(0) && IsPartOn(1)) {
      m_pictureIndex = 2;
    } else if (IsPartOn(0)) {
      m_pictureIndex = 3;
    } else if (IsPartOn(1)) {
      m_pictureIndex = 4;
    }
    // Checked again because IsUsable saw the index before it was changed here.
    if (m_pictureIndex >= m_pictureCount) return;
  }
  CSkinKeyPainter(*this).Paint(canvas);
}

void CSkinButton::Activate(ISkinKeyWindow& wnd) {
  m_state &= ~kKeyInactive;
  m_shown = true;
  m_hidden = false;
  wnd.Invalidate(m_clientRect);
}

void CSkinButton::Deactivate(ISkinKeyWindow& wnd, bool notify) {
  // The whole state is replaced, so pressed, hover and highlight bits are lost too.
  m_state = kKeyUp | kKeyInactive;
  m_blinkSingle = m_blinkSplit = false;
  m_noLatch[0] = false;
  if (m_style == kStyleSelector && PartBits() != 0) {
    m_latched = {};
    m_pending = {};
    if (notify) PostSelector(wnd, 0);
  }
  wnd.Invalidate(m_clientRect);
}

void CSkinButton::ActivateIfHidden(ISkinKeyWindow& wnd) {
  if (m_hidden) Activate(wnd);
}

void CSkinButton::Hide(ISkinKeyWindow& wnd) {
  if (m_hidden) return;
  m_shown = false;
  m_hidden = true;
  // Notifies, so that hiding a latched selector also posts bits 0 for it.
  Deactivate(wnd, true);
}

// On a split key bit 1 stands for part 1 and bit 2 for part 0; on a single-part key the answer is
// part 0.
int CSkinButton::PartOfLatchBit(std::uint32_t bit) const {
  if (m_partCount >= 2) return bit == 1 ? 1 : 0;
  return 0;
}

void CSkinButton::LatchOn(ISkinKeyWindow& wnd, std::uint32_t bits, bool notify) {
  bool changed = false;
  for (std::uint32_t bit : {1u, 2u}) {
    if (!(bits & bit) || (bit == 2 && m_partCount < 2)) continue;
    const int part = PartOfLatchBit(bit);
    if (IsPartOn(part)) continue;
    m_latched[part] = true;
    changed = true;
  }
  if (!changed) return;
  // Posted once after the loop with the bits of both parts, not only those that changed.
  if (notify) PostSelector(wnd, PartBits());
  wnd.Invalidate(m_clientRect);
}

void CSkinButton::LatchOff(ISkinKeyWindow& wnd, std::uint32_t bits, bool notify) {
  bool wasOn = false;
  for (std::uint32_t bit : {1u, 2u}) {
    if (!(bits & bit) || (bit == 2 && m_partCount < 2)) continue;
    const int part = PartOfLatchBit(bit);
    if (!IsPartOn(part)) continue;
    m_latched[part] = false;  // a held part stays on until released
    wasOn = true;
  }
  if (!wasOn) return;
  if (notify) PostSelector(wnd, PartBits());
  wnd.Invalidate(m_clientRect);
}

void CSkinButton::SetHighlight(ISkinKeyWindow& wnd, bool on) {
  const std::uint32_t before = m_state;
  m_state = on ? m_state | kKeyHighlighted : m_state & ~kKeyHighlighted;
  if (m_state != before && m_shown) wnd.Invalidate(m_clientRect);
}

void CSkinButton::StartBlink(ISkinKeyWindow& wnd, std::uint32_t onMs, std::uint32_t offMs) {
  bool& flag = m_partCount == 1 ? m_blinkSingle : m_blinkSplit;
  // A 0 for either time ends the blink.
  if (onMs != 0 && offMs != 0) {
    m_blinkOnMs = onMs;
    m_blinkPeriodMs = onMs + offMs;
    m_blinkElapsedMs = 0;
    m_blinkPhase = false;
    flag = true;
  } else {
    flag = false;
  }
  if (m_shown) wnd.Invalidate(m_clientRect);
}

void CSkinButton::BlinkTick(ISkinKeyWindow& wnd, std::uint32_t ms) {
  const bool before = m_blinkPhase;
  if (IsBlinking()) {
    m_blinkElapsedMs += ms;
    if (m_blinkElapsedMs < m_blinkOnMs) {
      m_blinkPhase = true;
    } else if (m_blinkElapsedMs < m_blinkPeriodMs) {
      m_blinkPhase = false;
    } else {
      // With 500 on, 300 off and ticks of 200, the key is on at 200 and 400, off at 600, and at
      // 800 starts over from 0. Time beyond the period is dropped.
      m_blinkElapsedMs = 0;
      m_blinkPhase = true;
    }
  } else {
    m_blinkPhase = false;
  }
  if (m_blinkPhase != before && m_shown) wnd.Invalidate(m_clientRect);
}

// For setters that are given no window: does nothing while the key is not shown or no main window
// is set.
void CSkinButton::RepaintInMainWindow() {
  if (m_shown && m_settings.MainWindow()) m_settings.MainWindow()->Invalidate(m_clientRect);
}

void CSkinButton::SetColours(std::uint32_t text, std::uint32_t background) {
  if (text == 0 && background == 0) {
    // The defaults are copied in now, so changing them later does not reach this key until its
    // colours are set again.
    text = m_settings.DefaultText();
    background = m_settings.DefaultBackground();
  }
  if (text == m_textColour && background == m_backgroundColour) return;
  m_textColour = text;
  m_backgroundColour = background;
  RepaintInMainWindow();
}

void CSkinButton::SetInactiveColours(std::uint32_t text, std::uint32_t background) {
  // Each colour is handled on its own: kKeepColour leaves it, 0 takes the default, other values
  // are stored. Nothing is repainted here.
  if (text != kKeepColour) m_inactiveTextColour = text != 0 ? text : m_settings.DefaultInactiveText();
  if (background != kKeepColour) {
    m_inactiveBackgroundColour = background != 0 ? background : m_settings.DefaultInactiveBackground();
  }
}

void CSkinButton::SetReversed(bool on) {
  if (m_reversed == on) return;
  m_reversed = on;
  RepaintInMainWindow();
}

void CSkinButton::SetLegend(int line, std::string text) {
  if (line >= 0 && line < kLegendLines) m_legend[line] = std::move(text);
}

void CSkinButton::SetPictureAndParts(int pictureIndex, int partCount) {
  m_pictureIndex = pictureIndex;
  m_partCount = partCount;
}

void CSkinButton::SetPartRect(int part, const SkinRect& rect) {
  if (part >= 0 && part < 3) m_partRect[part] = rect;
}

void CSkinButton::SetNoLatch(int part, bool noLatch) {
  if (part >= 0 && part < 2) m_noLatch[part] = noLatch;
}

void CSkinButton::Place(int dx, int dy, int fx, int fy) {
  // Starts from the design rectangle each time, so repeated calls do not add up. A design left of
  // 10 with dx 5 and fx 3 gives client 15 and window 18.
  m_clientRect = m_designRect.Moved(dx, dy);
  m_windowRect = m_designRect.Moved(dx + fx, dy + fy);
  m_trackClientRect = m_trackDesignRect.Moved(dx, dy);
  m_trackWindowRect = m_trackDesignRect.Moved(dx + fx, dy + fy);
}

}  // namespace orun
