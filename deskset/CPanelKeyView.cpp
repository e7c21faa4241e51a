/*
 * Loads, creates, places, paints and hit-tests the panel's keys, function keys at the low indices
 * and selectors from kFunctionKeys on. SetupTheme comes first because CreateKeys measures the
 * pictures it loads; Layout then places the keys, after FitWindow has sized the window if a fit is
 * pending. FitWindow and LayoutSelectors both walk the selectors and their break markers and share
 * m_currentPage and m_firstKeyOfPage, so a change to the page rules of one must be matched in the
 * other. Fitting and layout asked for while the window is minimised are flagged and caught up by a
 * later Layout or Paint.
 */
#include "deskset/CPanelKeyView.h"

#include <algorithm>

#include "common/log/Trace.h"

namespace orun {

namespace {

// Slots of the skin pictures.
constexpr int kBackgroundSlot = 0, kBannerSlot = 1, kBarSlot = 2, kLogoSlot = 3, kLeftBorderSlot = 4,
              kRightBorderSlot = 5, kNameLabelSlot = 29, kSelectorSlotA = 30, kSelectorSlotF = 35;

// The function keys' pictures: slot, resource, frame rows; slot 8 is a plain bitmap.
struct SlotArt {
  int slot, id, rows;
};
constexpr SlotArt kKeyArt[] = {
    {22, 344, 1}, {21, 346, 2}, {23, 345, 1}, {10, 610, 2}, {11, 686, 2}, {12, 693, 2}, {13, 691, 1},
    {14, 692, 2}, {15, 630, 1}, {16, 629, 1}, {17, 631, 1}, {18, 632, 1}, {19, 637, 1}, {20, 633, 1},
    {6, 618, 1},  {7, 560, 1},  {8, 619, 1},  {9, 609, 1},  {24, 32880, 2}, {25, 628, 2}, {26, 590, 2},
    {27, 561, 1}, {28, 562, 1},
};

// Keys placed by the flow of the banner and of the bar, and their commands.
struct FlowKey {
  int key, slot;
  std::uint32_t command;
  std::uint32_t style;
};
constexpr FlowKey kBannerFlow[] = {
    {5, 7, 32858, kStyleMomentary}, {6, 8, 32859, kStyleMomentary}, {7, 9, 32883, kStyleMomentary}};
// The order of the rows is the order on the bar from left to right. LayoutBar closes up over
// unused keys, so moving a row moves its key.
constexpr FlowKey kBarFlow[] = {
    {13, 10, 32884, kStyleTwoCommand}, {14, 11, 33015, kStyleTwoCommand}, {15, 12, 33016, kStyleTwoCommand},
    {16, 13, 33017, kStyleMomentary},  {17, 14, 33018, kStyleMomentary},  {18, 16, 32905, kStyleMomentary},
    {19, 15, 32904, kStyleMomentary},  {20, 19, 32909, kStyleMomentary},  {21, 17, 32906, kStyleMomentary},
    {22, 18, 32907, kStyleMomentary},  {23, 20, 32908, kStyleMomentary},
};

// The ids are the pictures A to F in slot order; art is the scale in percent they were drawn for,
// which the loader needs to reach the target scale.
struct ThemeArt {
  int ids[6];
  int art;
};
// Classic's selector pictures A-F at 100, 150 and 200 %.
constexpr ThemeArt kClassicArt[] = {
    {{593, 597, 613, 614, 617, 654}, 100},
    {{651, 652, 648, 649, 650, 656}, 150},
    {{620, 624, 621, 622, 623, 655}, 200},
};
constexpr ThemeArt kFlatArt = {{671, 670, 672, 673, 674, 654}, 100};

// One text area at 100 %, with a rectangle for each look. The index in kTextAreas is the area
// number given to AddTextArea.
struct TextArea {
  SkinRect classic, flat;
  const char* face;
  const char* boldFace;
  int size;
};
constexpr TextArea kTextAreas[] = {
    {{10, 7, 88, 23}, {4, 8, 96, 26}, "Arial", "Arial Bold", 100},
    {{5, 19, 10, 29}, {5, 22, 10, 32}, "Arial Narrow", nullptr, 60},
    {{89, 19, 94, 29}, {91, 22, 96, 32}, "Arial Narrow", nullptr, 60},
    {{35, 21, 64, 31}, {35, 21, 64, 31}, "Arial Narrow", nullptr, 60},
};

SkinPoint FrameSize(const CSkinImage& image) {
  return {image.GetDisplayFrameWidth(), image.GetDisplayFrameHeight()};
}

// Rounds up for a >= 0 and b > 0: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows, and 0 cells give
// 0.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// The kKeys entries exist from here on, so an index can be used before its key is created;
// IsCreated tells the two states apart.
CPanelKeyView::CPanelKeyView(IPanelHost& host) : m_host(host) {
  for (int k = 0; k < kKeys; ++k) m_keys.emplace_back(m_settings);
  m_settings.SetMainWindow(&host);
}

void CPanelKeyView::SetupTheme(bool noBanner, int scale, const std::string& styleName, int selectorScaling) {
  m_scale.SetPercent(scale);
  // Selector scaling works on top of the window's scale, cut to a whole percent: 75 of 150 gives
  // 112.
  m_keyScale.SetPercent(selectorScaling * scale / 100);
  // The name must match exactly; any other text gets the flat theme 1. Set before SetSpacing
  // below, which reads m_theme.
  m_theme = styleName == "Classic" ? 0 : styleName == "Modern Plus" ? 2 : 1;
  // "Modern Plus" has no look of its own: it draws as the flat theme.
  if (m_theme == 0) {
    m_bannerColour = m_barColour = 0x3F3F3F;
    m_keyAreaColour = 0xF1E5DD;
    SetSpacing(0, 0);
    m_settings.SetDefaultColours(0x5FFAFA, 0);
    m_settings.SetHighlightDefaults(0xFFFFFF, 0);
  } else {
    m_bannerColour = m_barColour = 0x46281E;
    m_keyAreaColour = 0;
    SetSpacing(5, 5);
    m_settings.SetDefaultColours(0xFFFFFF, 0xFA5A28);
    m_settings.SetHighlightDefaults(0, 0);
  }
  m_settings.SetBoldLegends(false);

  m_images[kBackgroundSlot].LoadImageResource(694, true, 100, scale, 1, 1);
  // Without a banner the slot is not loaded here. CreateKeys tests for a banner size of zero, and
  // PaintStrip paints nothing for a picture without a size.
  if (!noBanner) m_images[kBannerSlot].LoadBitmapResource(594, 100, scale, false, 1, 1);
  m_images[kBarSlot].LoadBitmapResource(600, 100, scale, false, 1, 1);
  for (const SlotArt& art : kKeyArt) {
    if (art.slot == 8) {
      m_images[art.slot].LoadImageResource(art.id, false, 100, scale, 5, art.rows);
    } else {
      m_images[art.slot].LoadImageResource(art.id, true, 100, scale, art.slot == 28 ? 2 : 5, art.rows);
    }
  }
  m_images[kNameLabelSlot].AddTextArea(0, {0, 0, S(80), S(13)}, "Arial", nullptr, S(80));
  LoadSelectorPictures();
}

// The art is picked by the window's scale but drawn at the selectors' own scale: at window scale
// 150 and selector scaling 120 Classic takes its 150 % pictures and brings them to 180. A scale
// between two steps takes the lower art, so 125 uses the 100 % set.
void CPanelKeyView::LoadSelectorPictures() {
  const int scale = m_scale.GetPercent();
  const ThemeArt& art = m_theme != 0 ? kFlatArt : kClassicArt[scale >= 200 ? 2 : scale >= 150 ? 1 : 0];
  const int target = m_keyScale.GetPercent();
  for (int i = 0; i < 5; ++i) {
    m_images[kSelectorSlotA + i].LoadImageResource(art.ids[i], m_theme != 0, art.art, target, 5, 1);
  }
  m_images[kSelectorSlotF].LoadBitmapResource(art.ids[5], m_theme != 0 ? 100 : art.art, target, false, 5, 1);
  for (int i = 0; i < 5; ++i) {
    // The index also runs over kTextAreas above, which therefore needs at least
    // CSkinImage::kTextAreas rows.
    for (int a = 0; a < CSkinImage::kTextAreas; ++a) {
      const TextArea& area = kTextAreas[a];
      const SkinRect& r = m_theme == 0 ? area.classic : area.flat;
      m_images[kSelectorSlotA + i].AddTextArea(a, {T(r.left), T(r.top), T(r.right), T(r.bottom)}, area.face,
                                               area.boldFace, T(area.size));
    }
  }
  // Picture F gets the main text area and none of the small ones.
  const TextArea& main = kTextAreas[0];
  const SkinRect& r = m_theme == 0 ? main.classic : main.flat;
  m_images[kSelectorSlotF].AddTextArea(0, {T(r.left), T(r.top), T(r.right), T(r.bottom)}, main.face, main.boldFace,
                                       T(main.size));
}

bool CPanelKeyView::CreateKeys(bool groupPushToTalk) {
  m_bannerSize = FrameSize(m_images[kBannerSlot]);
  m_barSize = FrameSize(m_images[kBarSlot]);
  m_leftBorderSize = FrameSize(m_images[kLeftBorderSlot]);
  m_rightBorderSize = FrameSize(m_images[kRightBorderSlot]);
  m_keySize = FrameSize(m_images[kSelectorSlotA]);
  if (m_bannerSize.x != 0 && m_bannerSize.y != 0) {
    // Marks the narrow column of the picture that PaintStrip widens when the client is wider than
    // the art.
    m_bannerStretch = {S(264), S(5), S(264) + S(1), S(5) + S(25) + 1};
  }
  m_barStretch = {S(298), S(0), S(298) + S(1), S(0) + S(44) + 1};
  CreateFunctionKeys();
  // Must follow CreateFunctionKeys, which creates key 3 as a two-command key; here it is turned
  // into a selector-style one that does not latch.
  if (groupPushToTalk) {
    m_keys[3].SetStyle(kStyleSelector);
    // One part, its own picture: a selector-style key without parts is neither drawn nor hit.
    m_keys[3].SetPictureAndParts(0, 1);
    m_keys[3].SetNoLatch(0, true);
    m_keys[3].SetNoLatch(1, true);
  }
  CreateSelectors();
  // The selectors are created but not yet counted. The loops over them stop at m_selectorCount,
  // which grows as keys are activated, deactivated or made markers.
  m_selectorCount = 0;
  m_currentPage = 0;
  m_morePages = false;
  return true;
}

void CPanelKeyView::CreateFunctionKeys() {
  const auto& im = m_images;
  const std::uint32_t up = kKeyUp;
  // The positions are those on the unstretched strip. The layout shifts them: with a client 500
  // wide and a bar picture 330 wide, keys 0 to 2 move right by 170.
  m_keys[0].Create(&im[22], S(279), S(3), kMinimizeCommand, HitShape::Rectangle, 0, kStyleMomentary, 0, up);
  m_keys[1].Create(&im[21], S(279) + S(15), S(3), kMaximizeCommand, HitShape::Rectangle, 32774, kStyleTwoCommand, 0,
                   up);
  m_keys[2].Create(&im[23], S(279) + S(15) + S(16), S(3), 32773, HitShape::Rectangle, 0, kStyleMomentary, 0, up);
  m_keys[3].Create(&im[24], S(7), S(7), kMicrophoneCommand, HitShape::Ellipse, kMicrophoneCommand, kStyleTwoCommand,
                   1, up);
  m_keys[4].Create(&im[26], S(7) + S(45) + S(35), S(7), 32881, HitShape::Ellipse, 32881, kStyleTwoCommand, 0, up);
  CreateLogoKey();
  m_keys[9].Create(&im[6], S(327) - im[6].GetDisplayFrameWidth(), S(8), 32885, HitShape::Ellipse, 0, kStyleMomentary,
                   0, up);
  const int trackX = S(7) + S(45) + S(35) + S(45);
  m_keys[10].Create(&im[27], trackX + 45, S(12), 32903, HitShape::Rectangle, 0, kStyleSlider, 0, up, &im[28], trackX,
                    S(12));
  m_keys[12].Create(&im[25], S(7) + S(45), S(7), 32893, HitShape::Ellipse, 32893, kStyleTwoCommand, 1, up);
  for (const FlowKey& f : kBannerFlow) {
    // Flow keys start at 0, 0 because the layout gives them their whole position, not a shift.
    m_keys[f.key].Create(&im[f.slot], 0, 0, f.command, HitShape::Ellipse, f.command, f.style, 0, up);
  }
  for (const FlowKey& f : kBarFlow) {
    m_keys[f.key].Create(&im[f.slot], 0, 0, f.command, HitShape::Ellipse, f.command, f.style, 0, up);
  }
  m_keys[24].Create(&im[kNameLabelSlot], S(325) - S(80), S(32), 0xFFFFFFFF, HitShape::Rectangle, 0, kStyleLabel, 0,
                    up);
  for (int k = 0; k < kFunctionKeys; ++k) {
    if (m_keys[k].IsCreated()) m_keys[k].Activate(m_host);
  }
}

void CPanelKeyView::CreateSelectors() {
  for (int i = 0; i < kSelectors; ++i) {
    CSkinButton& key = m_keys[kFunctionKeys + i];
    // The selectors share one command; the index i passed with it is what differs between them.
    key.Create(&m_images[kSelectorSlotA], 0, 0, kSelectorCommand, HitShape::Rectangle, static_cast<std::uint32_t>(i),
               kStyleSelector, 0, kKeyUp | kKeyInactive);
    for (int p = 1; p < CSkinButton::kMaxPictures; ++p) key.AddPicture(&m_images[kSelectorSlotA + p]);
    key.SetPictureAndParts(-1, 1);
  }
}

void CPanelKeyView::CreateLogoKey() {
  // The logo ends at s(300) whatever its width.
  const CSkinImage& logo = m_images[kLogoSlot];
  m_keys[8].Create(&logo, S(300) - logo.GetDisplayFrameWidth(), S(3), 0xFFFFFFFF, HitShape::Rectangle, 0,
                   kStylePassive, 0, kKeyUp);
}

void CPanelKeyView::LoadLogo(const std::string& path) {
  m_images[kLogoSlot].LoadImageFile(path, 200, m_scale.GetPercent(), 1, 1);
  // The key is created again because its left edge follows from the width of the new picture.
  CreateLogoKey();
}

void CPanelKeyView::LoadDefaultLogo() {
  const int scale = m_scale.GetPercent();
  // Needs an exact 150 or 200, unlike the selector pictures: at 175 the logo is the 100 % art
  // enlarged, while Classic's selectors use their 150 % art.
  const int id = scale == 200 ? 647 : scale == 150 ? 646 : 645;
  const int art = scale == 200 ? 200 : scale == 150 ? 150 : 100;
  m_images[kLogoSlot].LoadImageResource(id, true, art, scale, 1, 1);
  CreateLogoKey();
}

void CPanelKeyView::LoadBackground(const std::string& path) {
  m_images[kBackgroundSlot].LoadImageFile(path, 200, m_scale.GetPercent(), 1, 1);
}

void CPanelKeyView::LoadDefaultBackground() {
  m_images[kBackgroundSlot].LoadImageResource(694, true, 100, m_scale.GetPercent(), 1, 1);
}

void CPanelKeyView::LoadSelectorBackground(const std::string& path) {
  m_selectorBackground.LoadImageFile(path, 200, m_scale.GetPercent(), 1, 1);
  m_settings.SetSelectorBackground(&m_selectorBackground);
}

void CPanelKeyView::LoadDefaultSelectorBackground() {
  m_selectorBackground.LoadImageResource(695, true, 100, m_scale.GetPercent(), 1, 1);
  m_settings.SetSelectorBackground(&m_selectorBackground);
}

// Turns the gap wanted between keys into what the layout has to add. Under Classic 10 becomes 6
// and 3 becomes 0; the flat themes keep the value. A later change of m_theme does not convert
// stored gaps.
void CPanelKeyView::SetSpacing(int rowGap, int columnGap) {
  if (m_theme == 0) {
    // Classic's pictures carry their own 4-pixel margin.
    rowGap = rowGap > 4 ? rowGap - 4 : 0;
    columnGap = columnGap > 4 ? columnGap - 4 : 0;
  }
  m_rowGap = rowGap;
  m_columnGap = columnGap;
}

// Raises the count to one past the highest selector used and never lowers it: the selector with
// index 4 makes a count of 2 into 5. Function keys are ignored.
void CPanelKeyView::ExtendSelectorCount(int k) {
  if (k >= kFunctionKeys && k - kFunctionKeys >= m_selectorCount) m_selectorCount = k - (kFunctionKeys - 1);
}

void CPanelKeyView::ActivateKey(int k) {
  m_keys[k].Activate(m_host);
  // A place that held a row or page break becomes an ordinary key again; without this the layout
  // would still read it as a break.
  if (k >= kFunctionKeys) m_marker[k - kFunctionKeys] = Marker::None;
  ExtendSelectorCount(k);
}

// The key still counts towards m_selectorCount, and its marker is left as it was.
void CPanelKeyView::DeactivateKey(int k, bool notify) {
  m_keys[k].Deactivate(m_host, notify);
  ExtendSelectorCount(k);
}

void CPanelKeyView::DeactivateAllSelectors(bool notify) {
  for (int k = kFunctionKeys; k < kFunctionKeys + m_selectorCount; ++k) {
    m_keys[k].Deactivate(m_host, notify);
    m_marker[k - kFunctionKeys] = Marker::None;
  }
  // Cleared last because it bounds the loop above. The next refresh builds the count up again.
  m_selectorCount = 0;
}

// Turns a selector's place into a break, so k must not be a function key. It is not shown, which
// keeps it out of painting and hit tests, and its hidden flag is cleared because FitWindow skips
// hidden entries before it looks at markers.
void CPanelKeyView::SetMarker(int k, Marker marker) {
  m_marker[k - kFunctionKeys] = marker;
  m_keys[k].SetShown(false);
  m_keys[k].ClearHidden();
  ExtendSelectorCount(k);
}

void CPanelKeyView::BlinkTick(std::uint32_t ms) {
  for (int k = kFunctionKeys; k < kFunctionKeys + m_selectorCount; ++k) m_keys[k].BlinkTick(m_host, ms);
}

// Returns the key index, with the function keys counted in, or -1; it is not the selector's own
// number.
int CPanelKeyView::HoveredSelector() const {
  for (int k = kFunctionKeys; k < kFunctionKeys + m_selectorCount; ++k) {
    if (m_keys[k].State() & kKeyHover) return k;
  }
  return -1;
}

SkinRect CPanelKeyView::KeyArea() const {
  const SkinRect c = m_host.ClientRect();
  return {c.left + m_leftBorderSize.x, c.top + m_bannerSize.y, c.right - m_rightBorderSize.x,
          c.bottom - m_barSize.y};
}

// Sums up what surrounds the key area, so that FitWindow can turn a grid size into a window size.
// With a banner of 30, a frame of 4 and a caption of 20 the top is 54; maximised, the frame drops
// out and it is 50.
CPanelKeyView::Decorations CPanelKeyView::GetDecorations() const {
  Decorations d{m_bannerSize.y, m_leftBorderSize.x, m_rightBorderSize.x, m_barSize.y};
  if (!m_host.IsMaximized()) {
    d.top += m_host.FrameHeight();
    d.left += m_host.FrameWidth();
    d.right += m_host.FrameWidth();
    d.bottom += m_host.FrameHeight();
  }
  d.top += m_host.CaptionHeight();
  return d;
}

void CPanelKeyView::PlaceKey(int k, int dx, int dy) {
  m_keys[k].Place(dx, dy, m_host.FrameWidth(), m_host.FrameHeight() + m_host.CaptionHeight());
}

void CPanelKeyView::InvalidateStrip(int top, int height) {
  const SkinRect c = m_host.ClientRect();
  m_host.Invalidate({c.left, top, c.right, top + height});
}

// Returns 0 when minimised, with the work left for Paint, and 1 otherwise. A width hint other than
// -1 sets the column count from that width.
int CPanelKeyView::Layout(int part, int revealKey, int widthHint) {
  if (m_host.IsMinimized()) {
    m_layoutDeferred = true;
    return 0;
  }
  m_layoutDeferred = false;
  m_layoutRunning = true;
  if (widthHint != -1 && KeyWidth() != 0) {
    // n keys need n widths but n - 1 gaps, so one gap is added before dividing: keys of 100 with
    // gaps of 5 in 310 inside the margins give 315 / 105 = 3.
    m_columns = (widthHint - 2 * kMargin + m_columnGap) / (m_columnGap + KeyWidth());
  }
  if (m_fitPending) {
    FitWindow(-1);
    // If resizing the window ran a nested Layout, that one has cleared the flag and placed the
    // keys, so there is nothing left to do here.
    if (!m_layoutRunning) return 1;
  }
  const SkinRect client = m_host.ClientRect();
  const int rightOffset = client.Width() - m_barSize.x;
  const int bottomOffset = client.Height() - m_barSize.y;
  if (part == kAll || part == kBanner) LayoutBanner(client, rightOffset);
  if (part == kAll || part == kBar) LayoutBar(client, rightOffset, bottomOffset);
  if (part == kAll || part == kSelectorArea) LayoutSelectors(revealKey);
  m_layoutRunning = false;
  return 1;
}

void CPanelKeyView::LayoutBanner(const SkinRect& client, int rightOffset) {
  for (int k = 0; k <= 2; ++k) {
    if (m_keys[k].IsCreated()) PlaceKey(k, rightOffset, 0);
  }
  // The flow starts a little left of the middle and closes up over missing keys. At 100 % and a
  // client width of 400 the keys stand at 170, 192 and 214.
  int x = client.Width() / 2 - S(30);
  for (const FlowKey& f : kBannerFlow) {
    if (!m_keys[f.key].IsCreated()) continue;
    PlaceKey(f.key, x, S(2));
    x += S(22);
  }
  InvalidateStrip(client.top, m_bannerSize.y);
}

void CPanelKeyView::LayoutBar(const SkinRect& client, int rightOffset, int bottomOffset) {
  // Key 8 has to be placed before the flow below, which compares its end with the logo's left
  // edge.
  for (int k : {8, 9}) {
    if (m_keys[k].IsCreated()) PlaceKey(k, rightOffset, bottomOffset);
  }
  // Leaves room for the keys at the left end and, if used, for the slider: at 100 % the flow
  // starts at 130, or at 210 with key 10, in steps of 35.
  int x = S(130);
  if (IsUsed(10)) x += S(80);
  for (const FlowKey& f : kBarFlow) {
    if (!IsUsed(f.key)) continue;
    PlaceKey(f.key, x, S(7) + bottomOffset);
    x += S(35);
  }
  // The flow keys run into the logo on a narrow window: the logo gives way.
  m_keys[8].SetShown(!(x > m_keys[8].WindowRect().left));
  for (int k : {3, 4, 12}) {
    if (m_keys[k].IsCreated()) PlaceKey(k, 0, bottomOffset);
  }
  PlaceKey(24, rightOffset, bottomOffset);
  m_keys[24].SetShown(true);
  PlaceKey(10, 0, bottomOffset);
  InvalidateStrip(client.bottom - m_barSize.y, m_barSize.y);
}

// Run before placing, so that selectors of other pages stay out of painting and hit tests. Markers
// are skipped, as SetMarker has already taken them off.
void CPanelKeyView::ClearSelectorShown() {
  for (int k = kFunctionKeys; k < kFunctionKeys + m_selectorCount; ++k) {
    if (IsUsed(k) && MarkerOf(k) == Marker::None) m_keys[k].SetShown(false);
  }
}

void CPanelKeyView::PlaceSelector(int k, int x, int y) {
  CSkinButton& key = m_keys[k];
  PlaceKey(k, x, y);
  key.SetShown(true);
  const SkinRect& r = key.ClientRect();
  // The lower limit keeps the division below from dividing by zero for a key without parts.
  const int parts = std::clamp(key.PartCount(), 1, 3);
  const int share = r.Width() / parts;
  for (int p = 0; p < parts; ++p) {
    // The last part takes the rounding remainder: a key 100 wide in 3 parts is split at 33 and 66,
    // and the last part is 34 wide.
    const int right = p == parts - 1 ? r.right : r.left + (p + 1) * share;
    key.SetPartRect(p, {r.left + p * share, r.top, right, r.bottom});
  }
}

// Walks the selectors from left to right and top to bottom and places those of the current page.
// Normally it starts straight at m_firstKeyOfPage. With a reveal key it first walks from page 0
// without placing anything, until it meets that key and FitWindow has made the key's page current.
void CPanelKeyView::LayoutSelectors(int revealKey) {
  SkinRect area = KeyArea();
  ClearSelectorShown();
  const int end = kFunctionKeys + m_selectorCount;
  bool reveal = revealKey != -1;
  int page = reveal ? 0 : m_currentPage;
  int k = reveal ? kFunctionKeys : m_firstKeyOfPage;
  while (page <= m_currentPage || reveal) {
    const int startX = area.left + kMargin;
    const int startY = area.top + kMargin;
    int x = startX;
    int y = startY;
    bool pageEnded = false;
    while (k < end && !pageEnded) {
      const CSkinButton& key = m_keys[k];
      const Marker marker = MarkerOf(k);
      if (!IsUsed(k)) {
        ++k;
        continue;
      }
      if (marker == Marker::PageBreak) {
        if (x != startX || y != startY) {
          ++k;
          // What follows a break starts the next page, and that is recorded up to the current
          // page: with m_currentPage 2, the breaks ending pages 0 and 1 set it and the one ending
          // page 2 does not.
          if (page < m_currentPage) m_firstKeyOfPage = k;
          pageEnded = true;
        } else {
          // A break on a still empty page is consumed, so what follows stays reachable.
          ++k;
          if (page < m_currentPage || reveal) m_firstKeyOfPage = k;
        }
        continue;
      }
      if (reveal && k == revealKey) {
        FitWindow(revealKey);
        // The fit can resize the window and change the page, so the area is read again and the
        // shown flags cleared once more.
        area = KeyArea();
        ClearSelectorShown();
        // One less than the page wanted, because the ++page at the end of this pass brings it back
        // before the keys are placed.
        page = m_currentPage - 1;
        k = m_firstKeyOfPage;
        reveal = false;
        break;
      }
      if (marker == Marker::RowBreak) {
        x = startX;
        // The height is that of the marker's own key, so a place used as a break must have been
        // created like the others.
        y += m_rowGap + key.ClientRect().Height();
        ++k;
        continue;
      }
      const int w = key.ClientRect().Width();
      const int h = key.ClientRect().Height();
      if (x + w > area.right) {
        // A key too wide even at the left margin would not fit in the next row either, so the page
        // ends here.
        if (x == startX) break;
        x = startX;
        y += m_rowGap + h;
      }
      if (y + h > area.bottom) {
        // k stays on the key that did not fit, which makes it the first of the next page.
        if (page < m_currentPage) m_firstKeyOfPage = k;
        break;
      }
      if (marker == Marker::None && page == m_currentPage && !reveal) PlaceSelector(k, x, y);
      x += m_columnGap + w;
      ++k;
    }
    if (k >= end && reveal) break;  // the reveal key was never met: end the walk
    // The keys ran out before the current page was reached: go back one page and count again from
    // the first selector.
    if (page != m_currentPage && k >= end) {
      if (m_currentPage == 0) break;
      --m_currentPage;
      k = kFunctionKeys;
      m_firstKeyOfPage = kFunctionKeys;
      page = 0;
      ClearSelectorShown();
      continue;
    }
    ++page;
  }
  // Entries left after the current page mean that there is a further one.
  m_morePages = k < end;
  m_host.Invalidate(area);
}

// Tells whether the page fits the monitor, not the present window, which is still to be resized.
// With keys 40 high and row gaps of 5, 7 cells in 3 columns need 3 * 40 + 2 * 5 = 130 plus margins
// and decorations.
bool CPanelKeyView::RowsFit(int cells, int cols, int top, int bottom, int monitorHeight) const {
  const int rows = CeilDiv(cells, cols);
  const int needed = rows * KeyHeight() + 2 * kMargin + (rows - 1) * m_rowGap + top + bottom;
  return monitorHeight >= needed;
}

// Finds the first key of the current page, or of the reveal key's page, and sizes the window to
// that page. It counts in cells of a grid instead of pixels; a row break fills the rest of its row
// with empty cells.
void CPanelKeyView::FitWindow(int revealKey) {
  if (m_host.IsMinimized()) {
    m_fitPending = true;
    return;
  }
  // Cleared before the resize, so that a Layout run from inside it does not fit again.
  m_fitPending = false;
  const SkinRect monitor = m_host.MonitorRect();
  Decorations d = GetDecorations();
  const bool maximized = m_host.IsMaximized();
  if (maximized) d.top += m_bannerSize.y;
  // Without a selector picture there is no grid to count in, so the fit waits until there is one.
  if (KeyWidth() == 0 || KeyHeight() == 0) {
    m_fitPending = true;
    return;
  }
  int cols = m_columns;
  if (maximized) cols = (monitor.Width() - 2 * kMargin + m_columnGap) / (m_columnGap + KeyWidth());
  // A panel wider than its screen hides the bar's right-hand keys (Close,
  // logout) past the edge: the row takes no more selectors than fit, and
  // the rest wrap to further rows (the stored count stays the user's).
  else cols = std::min(cols, (monitor.Width() - d.left - d.right - 8 - 2 * kMargin + m_columnGap) /
                                 (m_columnGap + KeyWidth()));
  // The column count must be at least 1 from here on, since CeilDiv divides by it.
  cols = ColumnsOrOne(cols);
  bool reveal = revealKey != -1;
  m_firstKeyOfPage = kFunctionKeys;
  int page = 0, cells = 0, col = 0;
  const int end = kFunctionKeys + m_selectorCount;
  for (int k = kFunctionKeys; k < end; ++k) {
    if (k == revealKey) {
      // The reveal key's page becomes the current one. If the key then overflows, it is counted
      // again and this sets the page after.
      m_currentPage = page;
      reveal = false;
    }
    if (!reveal && page > m_currentPage) break;
    const Marker marker = MarkerOf(k);
    if (!m_keys[k].IsCreated() || m_keys[k].IsHidden()) continue;
    if (marker == Marker::PageBreak) {
      if (cells == 0) continue;  // consumed on an empty page, as the layout does
      ++page;
      if (!reveal && page > m_currentPage) break;
      m_firstKeyOfPage = k + 1;
      cells = col = 0;
      continue;
    }
    if (marker == Marker::RowBreak) {
      if (col != 0) {
        // With 4 columns, 2 keys and a break count as 4 cells. A break after an exactly full row
        // adds nothing, while a second break in a row adds an empty row, giving 8.
        cells += cols - col;
        col = 0;
        continue;
      }
      if (MarkerOf(k - 1) != Marker::RowBreak) continue;
      cells += cols;
    } else {
      ++cells;
      if (++col >= cols) col -= cols;
    }
    if (!RowsFit(cells, cols, d.top, d.bottom, monitor.Height())) {
      // A key that overflows is taken off the count again: if 3 rows of 4 fit, the 13th key leaves
      // 12 cells, and the window gets 3 rows.
      --cells;
      // The reveal key itself may be the one that starts the next page.
      if (page < m_currentPage || reveal || k == revealKey) {
        ++page;
        cells = col = 0;
        m_firstKeyOfPage = k;
        --k;  // counted again on the new page
        continue;
      }
      break;
    }
  }
  // A maximised window keeps its size; the walk was needed just for the page and its first key.
  if (maximized) return;
  // Keeps a nearly empty panel usable in size: one key in 2 columns still gets 2 rows.
  cells = std::max(cells, 3);
  const int rows = CeilDiv(cells, cols);
  // Takes the full column count even if the page has fewer keys. The 8 matches the 8 subtracted
  // where the columns were limited to the screen.
  const int width = cols * KeyWidth() + 2 * kMargin + (cols - 1) * m_columnGap + d.left + d.right + 8;
  const int height = rows * KeyHeight() + 2 * kMargin + (rows - 1) * m_rowGap + d.top + d.bottom + 8;
  m_host.ResizeWindow(width, height);
}

// Meant for when m_morePages is set; no upper limit is applied here. The pending fit makes Layout
// look up the new page's first key before placing.
void CPanelKeyView::NextPage() {
  ++m_currentPage;
  m_fitPending = true;
  Layout(kAll, -1, -1);
}

void CPanelKeyView::PreviousPage() {
  if (m_currentPage <= 0) return;
  --m_currentPage;
  m_fitPending = true;
  Layout(kAll, -1, -1);
}

// The left and top edges belong to the bar, the right and bottom ones do not.
bool CPanelKeyView::IsInBottomBar(SkinPoint client) const {
  const SkinRect c = m_host.ClientRect();
  return client.x >= c.left && client.x < c.right && client.y >= c.bottom - m_barSize.y && client.y < c.bottom;
}

// Covers the 6 columns after the first one, c.left + 1 to c.left + 6, between banner and bar.
bool CPanelKeyView::IsOnLeftEdge(SkinPoint p) const {
  const SkinRect c = m_host.ClientRect();
  return c.left < p.x && p.x - c.left < 7 && c.top + m_bannerSize.y < p.y && p.y < c.bottom - m_barSize.y;
}

// Covers the last 6 columns, c.right - 6 to c.right - 1, between banner and bar.
bool CPanelKeyView::IsOnRightEdge(SkinPoint p) const {
  const SkinRect c = m_host.ClientRect();
  return p.x < c.right && c.right - p.x < 7 && c.top + m_bannerSize.y < p.y && p.y < c.bottom - m_barSize.y;
}

// With skip the region stays as the caller passed it. For a client of 400 by 300, a banner of 30
// and a bar of 44 it becomes 8, 31, 398, 260.
int CPanelKeyView::CompactRegion(SkinRect& region, bool skip) const {
  if (!skip) {
    const SkinRect c = m_host.ClientRect();
    region = {c.left + 8, c.top + m_bannerSize.y + 1, c.right - 2, c.bottom - m_barSize.y + 4};
  }
  return 1;
}

// The flag is the caller's and is flipped in place. Nothing is repainted here.
void CPanelKeyView::ToggleFunctionKeys(bool& shown) {
  shown = !shown;
  for (int k = 0; k < kFunctionKeys; ++k) m_keys[k].SetShown(shown);
}

// A colour other than 0 fills the strip; 0 draws the picture in three pieces. A picture 330 wide
// with its stretch at 264 to 265 on a client of 500 gives 264 columns as they are, the one column
// widened to 171, and the last 65 at 435.
void CPanelKeyView::PaintStrip(ISkinCanvas& canvas, const CSkinImage& image, const SkinRect& stretch,
                               std::uint32_t colour, int top, int clientWidth) {
  const int w = image.GetDisplayFrameWidth();
  const int h = image.GetDisplayFrameHeight();
  if (w == 0 || h == 0) return;
  if (colour != 0) {
    canvas.FillRect(RectOfSize(0, top, clientWidth, h), colour);
    return;
  }
  const CPixmap& pixels = image.Bitmap().IsEmpty() ? image.Image() : image.Bitmap();
  const int left = stretch.left;
  canvas.DrawFrame(pixels, {0, 0, left, h}, RectOfSize(0, top, left, h), FrameMode::Copy);
  const bool wider = clientWidth > w;
  // On a client no wider than the picture nothing is stretched; the right piece is drawn over the
  // end of the left one.
  const int sw = wider ? stretch.Width() : 0;
  if (wider) {
    canvas.DrawFrame(pixels, {left, 0, left + sw, h}, RectOfSize(left, top, clientWidth - w + sw, h),
                     FrameMode::Copy);
  }
  const int rightWidth = w - (left + sw);
  canvas.DrawFrame(pixels, {left + sw, 0, w, h}, RectOfSize(clientWidth - rightWidth, top, rightWidth, h),
                   FrameMode::Copy);
}

void CPanelKeyView::Paint(ISkinCanvas& canvas, bool erase) {
  // Catches up on what was put off, before the client rectangle is read, since the fit can change
  // it.
  if (m_fitPending) FitWindow(-1);
  if (m_layoutDeferred) Layout(kAll, -1, -1);
  const SkinRect client = m_host.ClientRect();
  if (erase) {
    PaintStrip(canvas, m_images[kBannerSlot], m_bannerStretch, m_bannerColour, client.top, client.Width());
    PaintStrip(canvas, m_images[kBarSlot], m_barStretch, m_barColour, client.bottom - m_barSize.y, client.Width());
  }
  const SkinRect area = KeyArea();
  if (m_keyAreaColour != 0) {
    canvas.FillRect(area, m_keyAreaColour);
  } else {
    const CSkinImage& bg = m_images[kBackgroundSlot];
    canvas.DrawFrame(bg.Image(), {0, 0, bg.GetSourceFrameWidth(), bg.GetSourceFrameHeight()}, area,
                     FrameMode::Blend);
  }
  const int end = kFunctionKeys + m_selectorCount;
  for (int k = 0; k < end; ++k) {
    if (IsUsed(k) && m_keys[k].IsShown()) m_keys[k].Draw(canvas);
  }
}

// The message goes to every used and shown key even after a hit, so a key the cursor has left
// hears of it too. If several keys answer, the highest index wins and the overlap is traced; -1
// means none.
int CPanelKeyView::HitTest(MouseMessage msg, std::uint32_t buttons, int x, int y, bool force) {
  int result = -1;
  const int end = kFunctionKeys + m_selectorCount;
  for (int k = 0; k < end; ++k) {
    if (!IsUsed(k) || !m_keys[k].IsShown()) continue;
    if (!m_keys[k].OnMouse(m_host, msg, buttons, x, y, force)) continue;
    if (result != -1) TracePrint("WARNING: Bitmap %d overlaps with %d!", k, result);
    result = k;
  }
  return result;
}

namespace {

// The function keys the program sets by code: the code selecting picture
// row 0 and the one selecting row 1 (0: a slider), and whether enabling the
// key also settles its hover under the cursor.
struct FunctionKeyCode {
  int key;
  int first;
  int second;
  bool reHover;
};
constexpr std::array<FunctionKeyCode, 9> kFunctionKeyCodes{{
    {1, 1000, 1002, false},  // maximise / restore
    {3, 1004, 1005, true},   // microphone
    {4, 1006, 1007, true},   // speaker
    {12, 1008, 1009, true},  // microphone select
    {13, 1011, 1010, true},  // party line
    {14, 1019, 1018, true},  // selector assignment mode
    {15, 1023, 1022, true},  // selector relocation mode
    {17, 1020, 1021, true},  // reveal: hidden selectors shown / hidden
    {10, 1012, 0, true},     // volume slider
}};
constexpr int kVolumeCode = 1012;
constexpr int kSpeakerKey = 4;

const FunctionKeyCode* FindFunctionKeyCode(int code) {
  for (const FunctionKeyCode& entry : kFunctionKeyCodes) {
    // Without the test for 0, a code of 0 would match the slider's empty second column.
    if (code == entry.first || (entry.second != 0 && code == entry.second)) return &entry;
  }
  return nullptr;
}

}  // namespace

// Sets the key to the row its code stands for and returns the code of the row it had: 1005 on a
// microphone key in row 0 returns 1004, and the same call again returns 1005. Unknown codes and
// the slider return 0; percent counts for the slider alone.
int CPanelKeyView::SetFunctionKeyState(int code, bool invalidate, bool enabled, int percent) {
  const FunctionKeyCode* entry = FindFunctionKeyCode(code);
  if (!entry) return 0;
  CSkinButton& key = m_keys[entry->key];
  key.SetInactive(!enabled);
  int before = 0;
  if (code == kVolumeCode) {
    key.PlaceKnob(percent);
    m_host.Invalidate(key.TrackClientRect());
  } else {
    const bool onFirstRow = key.PairIndex() == 0;
    before = onFirstRow ? entry->first : entry->second;
    if (onFirstRow && code == entry->second) key.SetPairIndex(1);
    if (!onFirstRow && code == entry->first) key.SetPairIndex(0);
    if (entry->key == kSpeakerKey) key.RememberState();
  }
  if (enabled && entry->reHover) {
    // A cursor resting on the key sends no move when the key is enabled, so the hover is worked
    // out anew from its position.
    key.ClearHover();
    ReHover(entry->key);
  }
  if (invalidate) m_host.Invalidate(code == kVolumeCode ? key.TrackClientRect() : key.ClientRect());
  return before;
}

// Answers for keys 1, 3, 4 and 10. Other codes give 0, even those SetFunctionKeyState accepts,
// such as 1008.
std::uint32_t CPanelKeyView::GetFunctionKeyState(int code) const {
  switch (code) {
    case 1000: case 1002: return m_keys[1].State();
    case 1004: case 1005: return m_keys[3].State();
    case 1006: case 1007: case 1014: return m_keys[4].State();
    case 1012: case 1013: return m_keys[10].State();
    default: return 0;
  }
}

// Hands this one key a made-up move at the cursor's present position; the other keys keep their
// hover.
void CPanelKeyView::ReHover(int k) {
  const SkinPoint p = m_host.CursorClientPosition();
  m_keys[k].OnMouse(m_host, MouseMessage::Move, 0, p.x, p.y, false);
}

}  // namespace orun
