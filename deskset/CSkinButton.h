#pragma once
// One key of the Deskset panel: a picture-drawn button with up to six
// pictures, legend lines, colours, blinking and its own mouse handling. The
// same class serves the function keys (momentary, toggle, two-command,
// slider, label) and the selector keys.
//
// A selector has one to three parts (part 0 = the only or left part, part 1
// the right part; a three-part key's middle acts on both). A short click
// latches a part on; a press held kPressLatchMs or more acts only while held.
// Each change is posted to the key's window at once, after the key's own
// state has changed: command 32779 with the selector number in bits 0-15,
// part 0 on in bit 16 and part 1 on in bit 17.
//
// Threads: user-interface thread only. The press timer reads the process
// clock, which tests replace with a manual one.
#include <array>
#include <cstdint>
#include <string>

#include "common/base/CTimeout.h"
#include "deskset/CSelectorSettings.h"
#include "deskset/CSkinImage.h"
#include "deskset/ISkinCanvas.h"
#include "deskset/ISkinKeyWindow.h"
#include "deskset/SkinGeometry.h"
#include "deskset/SkinKeyTypes.h"

namespace orun {

class CSkinButton {
 public:
  static constexpr int kMaxPictures = 6;
  static constexpr int kLegendLines = 4;

  struct Command {
    std::uint32_t id = 0;
    std::uint32_t parameter = 0;
  };

  explicit CSkinButton(CSelectorSettings& settings);

  // Makes the key usable at design position (x, y) with picture as picture 0.
  // Toggle and two-command styles get command[1] = {value, function-key
  // parameter}; others take value as command[0]'s parameter. A slider's
  // track is secondPicture at (sx, sy). Returns true.
  bool Create(const CSkinImage* picture, int x, int y, std::uint32_t commandId0, HitShape hitShape, std::uint32_t value,
              std::uint32_t style, int pairIndex, std::uint32_t state, const CSkinImage* secondPicture = nullptr,
              int sx = 0, int sy = 0);
  // Appends a picture (ignored beyond kMaxPictures).
  void AddPicture(const CSkinImage* image);

  // Routes a mouse message at client point (x, y); force delivers a button
  // release to an inactive key. Returns whether the point is on the key.
  bool OnMouse(ISkinKeyWindow& wnd, MouseMessage msg, std::uint32_t buttons, int x, int y, bool force);
  void OnLButtonDown(ISkinKeyWindow& wnd, int x, int y, bool inside);
  void OnLButtonUp(ISkinKeyWindow& wnd, int x, int y, bool inside);
  void OnMouseMove(ISkinKeyWindow& wnd, std::uint32_t buttons, int x, int y, bool inside);
  // The window lost the mouse capture: a held key lets go as when the mouse leaves it.
  void OnCaptureLost(ISkinKeyWindow& wnd);

  // Draws the key at its client position (a split key first settles which of
  // its pictures C, D, E matches its parts).
  void Draw(ISkinCanvas& canvas);

  void Activate(ISkinKeyWindow& wnd);
  void Deactivate(ISkinKeyWindow& wnd, bool notify);
  void ActivateIfHidden(ISkinKeyWindow& wnd);
  void Hide(ISkinKeyWindow& wnd);
  bool IsInactive() const { return (m_state & kKeyInactive) != 0; }
  void SetPassive() { m_passive = true; }
  void ClearPassive() { m_passive = false; }

  // bits: on a split key 1 = part 1, 2 = part 0; on a single key 1 = part 0.
  void LatchOn(ISkinKeyWindow& wnd, std::uint32_t bits, bool notify);
  void LatchOff(ISkinKeyWindow& wnd, std::uint32_t bits, bool notify = true);
  void SetHighlight(ISkinKeyWindow& wnd, bool on);
  void StartBlink(ISkinKeyWindow& wnd, std::uint32_t onMs, std::uint32_t offMs);
  void BlinkTick(ISkinKeyWindow& wnd, std::uint32_t ms);

  // Both 0 takes the shared defaults; a change repaints a shown key.
  void SetColours(std::uint32_t text, std::uint32_t background);
  // 0 takes the shared inactive default, 0xFFFFFFFF (-1) keeps the colour.
  void SetInactiveColours(std::uint32_t text, std::uint32_t background);
  void SetReversed(bool on);

  // Content and placement, set by the panel key view.
  void SetLegend(int line, std::string text);
  void SetPictureAndParts(int pictureIndex, int partCount);
  void SetPartRect(int part, const SkinRect& rect);
  void SetNoLatch(int part, bool noLatch);
  // Turns a created key into another style (the microphone key becomes a
  // selector-style hold-to-talk key); its commands stay.
  void SetStyle(std::uint32_t style) { m_style = style; }
  void SetUserValue(std::uint32_t value) { m_userValue = value; }
  // Function-key states set by the program: the inactive bit, the command
  // pair (and picture row) shown, the hover bit, the toggle memory, and the
  // slider's knob at percent (0-100) of its travel.
  void SetInactive(bool inactive);
  void SetPairIndex(int pairIndex) { m_pairIndex = pairIndex; }
  void ClearHover() { m_state &= ~kKeyHover; }
  void RememberState() { m_toggleMemory = m_state; }
  void PlaceKnob(int percent);
  // Client rectangle = design moved by (dx, dy); window rectangle moved
  // further by the frame (fx, fy). The slider's track moves alike.
  void Place(int dx, int dy, int fx, int fy);
  void SetShown(bool shown) { m_shown = shown; }
  // A layout marker is walked by the layout although it is never drawn.
  void ClearHidden() { m_hidden = false; }
  // Left out of the layout, its parts and activity untouched (an offline
  // key of a panel that hides them, an invisible always-on key).
  void MarkHidden() {
    m_hidden = true;
    m_shown = false;
  }

  bool IsCreated() const { return m_created; }
  bool IsShown() const { return m_shown; }
  bool IsHidden() const { return m_hidden; }
  bool IsPassive() const { return m_passive; }
  std::uint32_t State() const { return m_state; }
  std::uint32_t Style() const { return m_style; }
  int PairIndex() const { return m_pairIndex; }
  int PictureIndex() const { return m_pictureIndex; }
  int PictureCount() const { return m_pictureCount; }
  const CSkinImage* Picture(int i) const { return i >= 0 && i < m_pictureCount ? m_picture[i] : nullptr; }
  int PartCount() const { return m_partCount; }
  bool IsPartOn(int part) const { return m_pending[part] || m_latched[part]; }
  bool IsLatched(int part) const { return m_latched[part]; }
  bool IsPending(int part) const { return m_pending[part]; }
  bool IsTracking() const { return m_tracking; }
  bool IsBlinking() const { return m_blinkSingle || m_blinkSplit; }
  bool IsBlinkingSplit() const { return m_blinkSplit; }
  bool BlinkPhase() const { return m_blinkPhase; }
  bool IsReversed() const { return m_reversed; }
  const Command& GetCommand(int i) const { return m_command[i]; }
  const std::string& Legend(int line) const { return m_legend[line]; }
  std::uint32_t UserValue() const { return m_userValue; }
  std::uint32_t TextColour() const { return m_textColour; }
  std::uint32_t BackgroundColour() const { return m_backgroundColour; }
  std::uint32_t InactiveTextColour() const { return m_inactiveTextColour; }
  std::uint32_t InactiveBackgroundColour() const { return m_inactiveBackgroundColour; }
  const SkinRect& DesignRect() const { return m_designRect; }
  const SkinRect& ClientRect() const { return m_clientRect; }
  const SkinRect& WindowRect() const { return m_windowRect; }
  const SkinRect& TrackDesignRect() const { return m_trackDesignRect; }
  const SkinRect& TrackClientRect() const { return m_trackClientRect; }
  const CSelectorSettings& Settings() const { return m_settings; }
  // A selector's part bits as posted: part 0 in bit 0, part 1 in bit 1.
  std::uint32_t PartBits() const { return (IsPartOn(0) ? 1u : 0u) | (IsPartOn(1) ? 2u : 0u); }
  // The key can be drawn and hit: its picture index is one of its pictures
  // (or -1, not drawn) and a selector has one to three parts.
  bool IsUsable() const;

 private:
  bool IsSelector() const { return (m_style & kStyleSelector) != 0; }
  bool IsSlider() const { return (m_style & kStyleSliderBit) != 0; }
  bool IsOnKey(int x, int y) const;
  void PostSelector(ISkinKeyWindow& wnd, std::uint32_t bits);
  void PressSelector(ISkinKeyWindow& wnd, int x, int y);
  // Ends the held parts of a released selector; returns whether one turned off.
  bool ReleaseSelector();
  void PostSliderValue(ISkinKeyWindow& wnd);
  void DragKnob(ISkinKeyWindow& wnd, int x, int y);
  // Part index a latch bit addresses on this key.
  int PartOfLatchBit(std::uint32_t bit) const;
  void RepaintInMainWindow();

  CSelectorSettings& m_settings;
  bool m_created = false;
  bool m_shown = false;
  bool m_hidden = true;
  std::array<std::string, kLegendLines> m_legend;
  std::array<Command, 2> m_command;
  int m_pairIndex = 0;
  std::uint32_t m_state = 0;
  std::uint32_t m_toggleMemory = 0;
  std::uint32_t m_style = 0;
  SkinRect m_designRect;
  SkinRect m_windowRect;
  SkinRect m_clientRect;
  SkinRect m_trackDesignRect;
  SkinRect m_trackWindowRect;
  SkinRect m_trackClientRect;
  std::array<SkinRect, 3> m_partRect{};
  int m_partCount = 0;
  SkinPoint m_lastMouse;
  std::array<const CSkinImage*, kMaxPictures> m_picture{};
  int m_pictureCount = 0;
  bool m_tracking = false;
  HitShape m_hitShape = HitShape::Rectangle;
  std::array<bool, 2> m_latched{};
  std::array<bool, 2> m_noLatch{};
  std::array<bool, 2> m_pending{};
  CTimeout m_pressTimer{kPressLatchMs};
  int m_pictureIndex = 0;
  bool m_blinkSingle = false;
  bool m_blinkSplit = false;
  bool m_blinkPhase = false;
  std::uint32_t m_blinkOnMs = 0;
  std::uint32_t m_blinkPeriodMs = 0;
  std::uint32_t m_blinkElapsedMs = 0;
  std::uint32_t m_userValue = 0;
  bool m_passive = false;
  std::uint32_t m_textColour = 0;
  std::uint32_t m_backgroundColour = 0;
  std::uint32_t m_inactiveTextColour = 0;
  std::uint32_t m_inactiveBackgroundColour = 0;
  bool m_reversed = false;
};

}  // namespace orun
