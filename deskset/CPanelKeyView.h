#pragma once
// Every key of the Deskset panel: 25 function keys and up to 1100 selectors,
// the 36 skin pictures they draw with, the theme and the display scale. The
// view lays the keys out in a banner, a bar and a paged selector area
// between them, sizes the window to the current page, paints and routes
// the mouse. It reaches its window only through IPanelHost.
//
// Threads: user-interface thread only. Layout, paint and hit testing walk
// the fixed key array and allocate nothing.
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "deskset/CPercentScaler.h"
#include "deskset/CSelectorSettings.h"
#include "deskset/CSkinButton.h"
#include "deskset/CSkinImage.h"
#include "deskset/IPanelHost.h"

namespace orun {

class CPanelKeyView {
 public:
  static constexpr int kFunctionKeys = 25;
  static constexpr int kSelectors = 1100;
  static constexpr int kKeys = kFunctionKeys + kSelectors;
  static constexpr int kSlots = 36;
  static constexpr int kMargin = 2;  // between the selector area's edge and the first key

  enum LayoutPart { kAll = 0, kBanner = 1, kBar = 2, kSelectorArea = 3 };
  enum class Marker : std::uint8_t { None, Spacer, RowBreak, PageBreak };

  explicit CPanelKeyView(IPanelHost& host);

  void SetupTheme(bool noBanner, int scale, const std::string& styleName, int selectorScaling);
  // groupPushToTalk turns the microphone key into a hold-to-talk key.
  bool CreateKeys(bool groupPushToTalk = false);
  void LoadLogo(const std::string& path);
  void LoadDefaultLogo();
  void LoadBackground(const std::string& path);
  void LoadDefaultBackground();
  void LoadSelectorBackground(const std::string& path);
  void LoadDefaultSelectorBackground();

  void SetBannerColour(std::uint32_t c) { m_bannerColour = c; }
  void SetBarColour(std::uint32_t c) { m_barColour = c; }
  void SetKeyAreaColour(std::uint32_t c) { m_keyAreaColour = c; }
  void SetSpacing(int rowGap, int columnGap);
  CSelectorSettings& Settings() { return m_settings; }

  // Selector content; k is a key index (25 + selector number).
  void ActivateKey(int k);
  void DeactivateKey(int k, bool notify);
  void ShowKey(int k) { m_keys[k].ActivateIfHidden(m_host); }
  void HideKey(int k) { m_keys[k].Hide(m_host); }
  void DeactivateAllSelectors(bool notify);
  void SetSpacer(int k) { SetMarker(k, Marker::Spacer); }
  void SetRowBreak(int k) { SetMarker(k, Marker::RowBreak); }
  void SetPageBreak(int k) { SetMarker(k, Marker::PageBreak); }
  void ClearMarker(int k) { m_marker[k - kFunctionKeys] = Marker::None; }
  Marker MarkerOf(int k) const { return k >= kFunctionKeys ? m_marker[k - kFunctionKeys] : Marker::None; }
  void SetLegend(int k, int line, std::string text) { m_keys[k].SetLegend(line, std::move(text)); }
  void SetPictureAndParts(int k, int picture, int parts) { m_keys[k].SetPictureAndParts(picture, parts); }
  void SetUserValue(int k, std::uint32_t v) { m_keys[k].SetUserValue(v); }
  std::uint32_t GetUserValue(int k) const { return m_keys[k].UserValue(); }
  void LatchOn(int k, std::uint32_t bits, bool notify = true) { m_keys[k].LatchOn(m_host, bits, notify); }
  // A mouse press and release on key k at client point (x, y) as the key's
  // own window routes them (the keyboard hot keys press at (0, 0)).
  void PressKey(int k, int x, int y) { m_keys[k].OnLButtonDown(m_host, x, y, true); }
  void ReleaseKey(int k, int x, int y) { m_keys[k].OnLButtonUp(m_host, x, y, true); }
  void LatchOff(int k, std::uint32_t bits, bool notify = true) { m_keys[k].LatchOff(m_host, bits, notify); }
  void StartBlink(int k, std::uint32_t onMs, std::uint32_t offMs) { m_keys[k].StartBlink(m_host, onMs, offMs); }
  // The voice-activity colours on key k, or its own colours again.
  void SetHighlight(int k, bool on) { m_keys[k].SetHighlight(m_host, on); }
  void BlinkTick(std::uint32_t ms);
  int HoveredSelector() const;

  // part: LayoutPart; revealKey: a key to bring into view or -1; widthHint:
  // a selector-area width to derive the columns from, or -1. Returns 0 when
  // the window is minimized (the next paint lays out everything).
  int Layout(int part, int revealKey, int widthHint);
  void FitWindow(int revealKey);
  void NextPage();
  void PreviousPage();
  bool HasNextPage() const { return m_morePages; }
  bool HasPreviousPage() const { return m_currentPage != 0; }
  void SetColumns(int n) { m_columns = n; }
  int GetColumns() const { return m_columns; }
  SkinRect KeyArea() const;
  struct Decorations {
    int top, left, right, bottom;
  };
  Decorations GetDecorations() const;
  bool IsOnLeftEdge(SkinPoint client) const;
  bool IsOnRightEdge(SkinPoint client) const;
  // Sets region to the compact window's region unless skip; returns 1.
  int CompactRegion(SkinRect& region, bool skip) const;
  void ToggleFunctionKeys(bool& shown);

  void Paint(ISkinCanvas& canvas, bool erase);
  // The last key under the point, or -1.
  int HitTest(MouseMessage msg, std::uint32_t buttons, int x, int y, bool force);
  void ReHover(int k);

  // The program's state of a function key by code (first code of a pair:
  // picture row 0, second: row 1; 1012 places the volume knob at percent).
  // enabled clears the key's inactive bit, disabled sets it; invalidate
  // repaints the key (the slider's track). Returns the code that described
  // the key before the call, 0 for 1012 and for unknown codes.
  int SetFunctionKeyState(int code, bool invalidate, bool enabled, int percent);
  // The key's state bits for 1000/1002, 1004/1005, 1006/1007/1014 and
  // 1012/1013; 0 for any other code.
  std::uint32_t GetFunctionKeyState(int code) const;

  CSkinButton& Key(int k) { return m_keys[k]; }
  const CSkinButton& Key(int k) const { return m_keys[k]; }
  const CSkinImage& Image(int slot) const { return m_images[slot]; }
  int Theme() const { return m_theme; }
  int KeyScale() const { return m_keyScale.GetPercent(); }
  int RowGap() const { return m_rowGap; }
  int ColumnGap() const { return m_columnGap; }
  int CurrentPage() const { return m_currentPage; }
  int FirstKeyOfPage() const { return m_firstKeyOfPage; }
  int SelectorCount() const { return m_selectorCount; }
  bool IsFitPending() const { return m_fitPending; }
  bool IsLayoutDeferred() const { return m_layoutDeferred; }
  std::uint32_t BannerColour() const { return m_bannerColour; }
  std::uint32_t BarColour() const { return m_barColour; }
  std::uint32_t KeyAreaColour() const { return m_keyAreaColour; }

 private:
  int S(int v) const { return m_scale.Scale(v); }
  int T(int v) const { return m_keyScale.Scale(v); }
  void LoadSelectorPictures();
  void CreateFunctionKeys();
  void CreateSelectors();
  void CreateLogoKey();
  void SetMarker(int k, Marker marker);
  bool IsUsed(int k) const { return m_keys[k].IsCreated() && !m_keys[k].IsHidden(); }
  void ExtendSelectorCount(int k);
  void PlaceKey(int k, int dx, int dy);
  void LayoutBanner(const SkinRect& client, int rightOffset);
  void LayoutBar(const SkinRect& client, int rightOffset, int bottomOffset);
  void LayoutSelectors(int revealKey);
  void ClearSelectorShown();
  void PlaceSelector(int k, int x, int y);
  // Cells of the current page fit the monitor: false once they no longer do.
  bool RowsFit(int cells, int cols, int top, int bottom, int monitorHeight) const;
  void PaintStrip(ISkinCanvas& canvas, const CSkinImage& image, const SkinRect& stretch, std::uint32_t colour,
                  int top, int clientWidth);
  void InvalidateStrip(int top, int height);
  int KeyWidth() const { return m_keySize.x; }
  int KeyHeight() const { return m_keySize.y; }
  int ColumnsOrOne(int cols) const { return cols > 0 ? cols : 1; }

  IPanelHost& m_host;
  CSelectorSettings m_settings;
  std::deque<CSkinButton> m_keys;  // keys hold a reference to the settings and never move
  std::array<Marker, kSelectors> m_marker{};
  std::array<CSkinImage, kSlots> m_images;
  CSkinImage m_selectorBackground;
  int m_theme = 1;
  int m_selectorCount = 0;
  int m_currentPage = 0;
  bool m_morePages = false;
  bool m_layoutDeferred = false;
  bool m_layoutRunning = false;
  bool m_fitPending = false;
  int m_columns = 0;
  int m_firstKeyOfPage = kFunctionKeys;
  CPercentScaler m_scale;
  CPercentScaler m_keyScale;
  SkinPoint m_bannerSize, m_barSize, m_leftBorderSize, m_rightBorderSize, m_keySize;
  SkinRect m_bannerStretch, m_barStretch;
  int m_rowGap = 0;
  int m_columnGap = 0;
  std::uint32_t m_keyAreaColour = 0;
  std::uint32_t m_bannerColour = 0;
  std::uint32_t m_barColour = 0;
};

}  // namespace orun
