// The panel key view in a real window under a virtual display: a test
// window hosts the view (the program's main window does the same), and the
// function keys with a page of selectors of every look are photographed in
// Classic and Modern at 100, 150 and 200 %.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/graphics.h>

#include <memory>
#include <string>
#include <vector>

#include "deskset/CPanelKeyView.h"
#include "deskset/wx/CWxSkinCanvas.h"
#include "deskset/wx/CWxUndecorated.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

constexpr int kFirst = CPanelKeyView::kFunctionKeys;

// A borderless window hosting the view as the program's does: its client
// rectangle, display and cursor are the toolkit's, its paint goes through
// the wx canvas, and once shown it drops the frame a window manager guessed.
class CPanelTestWindow final : public CWxUndecorated<wxFrame>, public IPanelHost {
 public:
  CPanelTestWindow()
      : CWxUndecorated(nullptr, wxID_ANY, "Deskset panel", wxPoint(0, 0), wxSize(700, 400), wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    NewView();
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
      CWxSkinCanvas canvas(*gc, *m_cache);
      m_view->Paint(canvas, true);
      ++paints;
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
      m_view->Layout(0, -1, -1);
      event.Skip();
    });
  }

  // A new theme or scale needs a new view, as it needs a new main window in
  // the program; the cache holds the old view's pictures and goes with it.
  void NewView() {
    m_view.reset();
    m_cache = std::make_unique<CWxSkinCache>();
    m_view = std::make_unique<CPanelKeyView>(*this);
    paints = 0;
  }
  CPanelKeyView& View() { return *m_view; }
  int paints = 0;

  void PostCommand(std::uint32_t, std::uint32_t) override {}
  void Invalidate(const SkinRect& r) override { RefreshRect(wxRect(r.left, r.top, r.Width(), r.Height()), false); }
  SkinRect ClientRect() const override {
    const wxSize size = GetClientSize();
    return {0, 0, size.GetWidth(), size.GetHeight()};
  }
  bool IsMinimized() const override { return IsIconized(); }
  bool IsMaximized() const override { return wxFrame::IsMaximized(); }
  int FrameWidth() const override { return (GetSize().GetWidth() - GetClientSize().GetWidth()) / 2; }
  int FrameHeight() const override { return (GetSize().GetHeight() - GetClientSize().GetHeight()) / 2; }
  int CaptionHeight() const override { return 0; }
  SkinRect MonitorRect() const override {
    const int index = wxDisplay::GetFromWindow(this);
    const wxRect r = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
    return {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
  }
  void ResizeWindow(int width, int height) override {
    SetClientSize(width - 2 * FrameWidth(), height - 2 * FrameHeight() - CaptionHeight());
  }
  SkinPoint CursorClientPosition() const override {
    const wxPoint p = ScreenToClient(wxGetMousePosition());
    return {p.x, p.y};
  }

 private:
  void FrameForgotten() override {
    if (!IsMaximized()) m_view->FitWindow(-1);
  }

  std::unique_ptr<CWxSkinCache> m_cache;
  std::unique_ptr<CPanelKeyView> m_view;
};

// The view as its window paints it, drawn by the same canvas into a bitmap
// of the window's client size: on the virtual display without a window
// manager, the screen keeps only a window's first paint.
wxImage PaintedClient(CPanelTestWindow& window) {
  const wxSize size = window.GetClientSize();
  wxBitmap bitmap(size.GetWidth(), size.GetHeight(), 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    CWxSkinCache cache;
    CWxSkinCanvas canvas(*gc, cache);
    window.View().Paint(canvas, true);
  }
  return bitmap.ConvertToImage();
}

// Every look a selector can have, one per key, in five columns.
void FillEveryLook(CPanelKeyView& view, IPanelHost& host) {
  struct Look {
    const char* legend;
    int picture;
    int parts;
    const char* line1;
    const char* line2;
  };
  const Look looks[] = {
      {"Talk", 0, 1, "", "T"},        {"Listen", 1, 1, "L", ""},     {"Split", 2, 2, "L", "T"},
      {"Centre zone", 2, 3, "L", "T"}, {"", 0, 1, "", ""},             {"Inactive", 0, 1, "", "T"},
      {"Highlighted", 1, 1, "L", ""}, {"Reversed", 0, 1, "", "T"},   {"Blinking", 1, 1, "L", ""},
      {"Talk on", 0, 1, "", "T"},     {"Listen on", 1, 1, "L", ""},  {"Left on", 2, 2, "L", "T"},
      {"Right on", 2, 2, "L", "T"},   {"Video", 5, 1, "", ""},
  };
  int k = kFirst;
  for (const Look& look : looks) {
    view.SetPictureAndParts(k, look.picture, look.parts);
    view.SetLegend(k, 0, look.legend);
    view.SetLegend(k, 1, look.line1);
    view.SetLegend(k, 2, look.line2);
    view.ActivateKey(k);
    ++k;
  }
  view.DeactivateKey(kFirst + 5, false);
  view.Key(kFirst + 6).SetHighlight(host, true);
  view.Key(kFirst + 7).SetReversed(true);
  view.StartBlink(kFirst + 8, 500, 500);
  view.BlinkTick(250);  // in its lit half
  view.LatchOn(kFirst + 9, 1);
  view.LatchOn(kFirst + 10, 1);
  view.LatchOn(kFirst + 11, 2);
  view.LatchOn(kFirst + 12, 1);
  view.LatchOn(kFirst + 13, 1);
}

TEST(PanelWindow, FunctionKeysAndEverySelectorLookInEachThemeAndScale) {
  struct Case {
    const char* style;
    int scale;
    std::uint32_t text, body;
  };
  const Case cases[] = {
      {"Classic", 100, 0x5FFAFA, 0}, {"Classic", 150, 0x5FFAFA, 0}, {"Classic", 200, 0x5FFAFA, 0},
      {"Modern", 100, 0xFFFFFF, 0xFA5A28}, {"Modern", 150, 0xFFFFFF, 0xFA5A28}, {"Modern", 200, 0xFFFFFF, 0xFA5A28},
  };
  // One window for all, as the program has one main window.
  auto* window = new CPanelTestWindow;
  for (const Case& c : cases) {
    const std::string name = std::string("panel-") + (c.style[0] == 'C' ? "classic-" : "modern-") +
                             std::to_string(c.scale) + ".png";
    SCOPED_TRACE(name);
    window->NewView();
    CPanelKeyView& view = window->View();
    view.SetupTheme(false, c.scale, c.style, 100);
    ASSERT_TRUE(view.CreateKeys());
    view.LoadDefaultLogo();
    view.LoadDefaultBackground();
    view.LoadDefaultSelectorBackground();
    view.Settings().SetDefaultColours(c.text, c.body);
    view.Settings().SetDefaultInactiveColours(0x909090, 0x505050);
    view.Settings().SetHighlightDefaults(0x000000, 0x00FFFF);
    FillEveryLook(view, *window);
    view.SetColumns(5);
    view.FitWindow(-1);
    window->Show();
    window->Raise();
    view.Layout(0, -1, -1);
    window->Refresh();
    ASSERT_TRUE(test::PumpUntil([&] { return window->paints > 0; })) << "the window never painted";
    test::PumpFor(300);
    EXPECT_EQ(view.GetColumns(), 5);
    for (int k = kFirst; k < kFirst + 14; ++k) EXPECT_TRUE(view.Key(k).IsShown()) << k;
    // The window was fitted to five columns of this scale's keys.
    EXPECT_GE(window->GetClientSize().GetWidth(), 5 * view.Key(kFirst).ClientRect().Width());
    const wxImage picture = PaintedClient(*window);
    test::SaveGuiImage(picture, name);
    // The picture shows the states it claims: a talking key red, a
    // listening one green, on the key's body beside its legend.
    struct Lit {
      int key;
      int red, green;  // which channel leads, by at least 40
    };
    for (const Lit& lit : {Lit{kFirst + 9, 1, 0}, Lit{kFirst + 10, 0, 1}}) {
      const SkinRect& r = view.Key(lit.key).ClientRect();
      const int x = r.left + r.Width() / 8, y = (r.top + r.bottom) / 2;
      const int red = picture.GetRed(x, y), green = picture.GetGreen(x, y);
      EXPECT_GT(lit.red ? red - green : green - red, 40) << "key " << lit.key << " at " << x << "," << y << ": " << red
                                                          << "/" << green << "/" << int(picture.GetBlue(x, y));
    }
  }
  window->Destroy();
  test::PumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
}

}  // namespace
}  // namespace orun
