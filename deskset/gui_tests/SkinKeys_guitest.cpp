// The skin drawn by the real toolkit under a virtual display: every embedded
// picture and the selector and function keys in each state, photographed
// into the test's output folder; a half-transparent frame over a known colour
// mixes as expected; text stays inside its rectangle.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/wx/CWxClientAreas.h"
#include "deskset/CSkinButton.h"
#include "deskset/CSkinImage.h"
#include "deskset/SkinResources.h"
#include "deskset/wx/CWxSkinCanvas.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

// Draws into a w x h bitmap filled with background through the wx canvas.
wxImage DrawOffscreen(int w, int h, const wxColour& background, const std::function<void(ISkinCanvas&)>& draw) {
  // A bitmap of 24 bits has no alpha of its own, so the pixels read back are the final mixed
  // colours.
  wxBitmap bitmap(w, h, 24);
  {
    // The inner block matters: the graphics context goes before the memory DC it was made from,
    // and both are gone before the bitmap is converted, so pending drawing is finished and the
    // bitmap is no longer selected into a DC.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    CWxSkinCache cache;
    CWxSkinCanvas canvas(*gc, cache);
    draw(canvas);
  }
  return bitmap.ConvertToImage();
}

// Keys report commands and repaint requests to their window. This one drops both, so a key can be
// put into a state before any real window exists.
class CNoWindow final : public ISkinKeyWindow {
 public:
  void PostCommand(std::uint32_t, std::uint32_t) override {}
  void Invalidate(const SkinRect&) override {}
};

TEST(SkinCanvas, HalfTransparentFrameMixesWithTheColourBelow) {
  CPixmap red(10, 10, 255, 0, 0, 128);
  const wxImage image = DrawOffscreen(30, 10, *wxWHITE, [&](ISkinCanvas& canvas) {
    // Canvas colours carry blue in the high byte and red in the low one. The fill covers all 30
    // columns, the blended frame then takes columns 0 to 9 and the copied one 10 to 19, which
    // leaves 20 to 29 as the plain fill.
    canvas.FillRect({0, 0, 30, 10}, 0xFF0000);  // blue
    canvas.DrawFrame(red, {0, 0, 10, 10}, {0, 0, 10, 10}, FrameMode::Blend);
    canvas.DrawFrame(red, {0, 0, 10, 10}, {10, 0, 20, 10}, FrameMode::Copy);
  });
  // 128/255 of red over blue, within rounding.
  EXPECT_NEAR(image.GetRed(5, 5), 128, 2);
  EXPECT_NEAR(image.GetGreen(5, 5), 0, 2);
  EXPECT_NEAR(image.GetBlue(5, 5), 127, 2);
  // A plain copy ignores alpha.
  EXPECT_EQ(image.GetRed(15, 5), 255);
  // Zero blue means that the copy replaced the fill instead of mixing with it.
  EXPECT_EQ(image.GetBlue(15, 5), 0);
  // Untouched blue beyond.
  EXPECT_EQ(image.GetBlue(25, 5), 255);
  EXPECT_EQ(image.GetRed(25, 5), 0);
}

TEST(SkinCanvas, TextIsClippedToItsRectangle) {
  // Forty pixels for 25 characters leave 1.6 pixels each, so the centred line runs over on both
  // sides unless it is clipped.
  const SkinRect rect{20, 5, 60, 25};
  const wxImage image = DrawOffscreen(80, 30, *wxWHITE, [&](ISkinCanvas& canvas) {
    canvas.DrawTextLine("A very long legend & more", rect, CSkinFont::FromFace("Arial Bold", 100), 0x000000,
                        TextPlacement::CentredMiddle);
  });
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      // Black text on white: a pixel counts as ink when it is darker than mid-grey, so the
      // faintest smoothed edges are not counted.
      const bool ink = image.GetRed(x, y) < 128;
      (rect.Contains(x, y) ? inside : outside) += ink;
    }
  }
  // Without this lower bound a canvas that draws no text at all would pass the check below.
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

TEST(SkinCanvas, EveryEmbeddedPictureOnOneSheet) {
  // Each picture at its size, on a grey that shows alpha, in rows.
  std::deque<CSkinImage> images;
  int x = 4;
  int y = 4;
  int rowHeight = 0;
  // Remembers where a picture goes until the sheet is drawn. The pointer stays good because a
  // deque does not move its elements when it grows at the end.
  struct Place {
    const CSkinImage* image;
    int x, y;
  };
  std::vector<Place> places;
  for (const SkinResource& resource : SkinResources()) {
    CSkinImage& image = images.emplace_back();
    image.LoadImageResource(resource.id, resource.kind == SkinResourceKind::Png, 100, 100, 1, 1);
    ASSERT_GT(image.DisplayWidth(), 0) << resource.id;
    // Starts a new row when the picture would cross column 1100. For example, a picture 150 wide
    // at x = 1000 would end at 1150, so it goes to x = 4, below the tallest picture of the row
    // just finished.
    if (x + image.DisplayWidth() > 1100) {
      x = 4;
      y += rowHeight + 4;
      rowHeight = 0;
    }
    places.push_back({&image, x, y});
    x += image.DisplayWidth() + 4;
    rowHeight = std::max(rowHeight, image.DisplayHeight());
  }
  // Drawing waits until the layout is complete, because the sheet's height follows from the last
  // row: its top, its tallest picture and a margin of 4.
  const wxImage sheet = DrawOffscreen(1104, y + rowHeight + 4, wxColour(128, 128, 128), [&](ISkinCanvas& canvas) {
    for (const Place& p : places) {
      const CSkinImage& image = *p.image;
      const SkinRect whole = RectOfSize(0, 0, image.PixelWidth(), image.PixelHeight());
      // Only the PNG pictures are blended, so that the grey shows through their alpha; the bitmaps
      // are copied as they are.
      canvas.DrawFrame(image.Image(), whole, whole.At(p.x, p.y), image.IsPng() ? FrameMode::Blend : FrameMode::Copy);
    }
  });
  test::SaveGuiImage(sheet, "skin-pictures.png");
  // The generator's own contact sheet, kept beside it for review.
  if (const char* sheetPath = std::getenv("ORUN_SKIN_CONTACT_SHEET")) {
    // With an error code the copy reports a failure instead of throwing, so it becomes an ordinary
    // test failure that names the path. The whole step is skipped when the variable is not set.
    std::error_code error;
    std::filesystem::copy_file(sheetPath, test::GuiOutputFolder() + "/skin-contact-sheet.png",
                               std::filesystem::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << sheetPath << ": " << error.message();
  }
}

// A window that paints keys through the wx canvas.
class CKeyPanel final : public wxFrame {
 public:
  // The keys are held by reference and must outlive the frame. It has no border and asks for the
  // screen's corner, so that key positions can serve as positions in the photograph.
  explicit CKeyPanel(std::deque<CSkinButton>& keys)
      : wxFrame(nullptr, wxID_ANY, "Deskset keys", wxPoint(0, 0), wxSize(1140, 330), wxBORDER_NONE), m_keys(keys) {
    SetBackgroundColour(wxColour(0xDD, 0xE5, 0xF1));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
      CWxSkinCanvas canvas(*gc, m_cache);
      for (CSkinButton& key : m_keys) key.Draw(canvas);
      // Counted after the drawing, so a waiting test that sees a count above 0 knows that one
      // whole pass over the keys is done.
      ++paints;
    });
  }
  int paints = 0;

 private:
  std::deque<CSkinButton>& m_keys;
  // Kept with the frame rather than made for each paint, so that later paints can use what earlier
  // ones cached.
  CWxSkinCache m_cache;
};

// One look of the selector keys. The pictures are, in order, talk, listen, both, left, right and
// video; png tells how the first five are loaded, while the sixth is a bitmap in both themes.
struct Theme {
  const char* name;
  bool png;
  int pictures[6];
  std::uint32_t text;
  std::uint32_t body;
};

TEST(SkinKeys, SelectorsAndFunctionKeysInEachState) {
  CManualClock clock;
  SetProcessClock(&clock);
  CNoWindow window;
  const Theme themes[] = {{"Classic", false, {593, 597, 613, 614, 617, 654}, 0x5FFAFA, 0},
                          {"Flat", true, {671, 670, 672, 673, 674, 654}, 0xFFFFFF, 0xFA5A28}};
  // Deques, because keys are handed addresses of pictures while more pictures are still being
  // added. The keys come last, so they are destroyed before the settings and pictures they were
  // made with.
  std::deque<CSelectorSettings> settings;
  std::deque<CSkinImage> images;
  std::deque<CSkinButton> keys;
  int y = 8;
  for (const Theme& theme : themes) {
    CSelectorSettings& shared = settings.emplace_back();
    shared.SetDefaultColours(theme.text, theme.body);
    shared.SetDefaultInactiveColours(0x909090, 0x505050);
    CSkinImage* pictures[6];
    for (int i = 0; i < 6; ++i) {
      pictures[i] = &images.emplace_back();
      if (i < 5) {
        pictures[i]->LoadImageResource(theme.pictures[i], theme.png, 100, 100, 5, 1);
      } else {
        pictures[i]->LoadBitmapResource(theme.pictures[i], 100, 100, false, 5, 1);
      }
      // Area 0 is the wide legend strip, 92 by 18; areas 1 and 2 are small boxes, 5 by 10, near
      // the lower left and right corners. SetLegend uses the same numbers below.
      pictures[i]->AddTextArea(0, {4, 8, 96, 26}, "Arial", "Arial Bold", 100);
      pictures[i]->AddTextArea(1, {5, 22, 10, 32}, "Arial Narrow", nullptr, 60);
      pictures[i]->AddTextArea(2, {91, 22, 96, 32}, "Arial Narrow", nullptr, 60);
    }
    // Each state of a talk key, then the other pictures lit.
    struct State {
      const char* legend;
      int picture;
      int parts;
      // Puts the finished key into its state. For two-part keys the latched value is made of bits:
      // 3 for both halves, 2 for Left and 1 for Right.
      std::function<void(CSkinButton&)> set;
    } const states[] = {
        {"Normal", 0, 1, [](CSkinButton&) {}},
        {"On", 0, 1, [&](CSkinButton& k) { k.LatchOn(window, 1, false); }},
        {"Hover", 0, 1, [&](CSkinButton& k) { k.OnMouseMove(window, 0, k.ClientRect().left + 1, k.ClientRect().top + 1, true); }},
        {"On+hover", 0, 1,
         [&](CSkinButton& k) {
           k.LatchOn(window, 1, false);
           k.OnMouseMove(window, 0, k.ClientRect().left + 1, k.ClientRect().top + 1, true);
         }},
        {"Inactive", 0, 1, [&](CSkinButton& k) { k.Deactivate(window, false); }},
        {"Highlight", 0, 1, [&](CSkinButton& k) { k.SetHighlight(window, true); }},
        {"Listen", 1, 1, [&](CSkinButton& k) { k.LatchOn(window, 1, false); }},
        {"Both", 2, 2, [&](CSkinButton& k) { k.LatchOn(window, 3, false); }},
        {"Left", 3, 2, [&](CSkinButton& k) { k.LatchOn(window, 2, false); }},
        {"Right", 4, 2, [&](CSkinButton& k) { k.LatchOn(window, 1, false); }},
        {"Video", 5, 1, [&](CSkinButton& k) { k.LatchOn(window, 1, false); }},
    };
    // Eleven keys, 100 wide and 102 apart, start at 8. The last one begins at 1028 and ends at
    // 1128, inside the frame's width of 1140.
    int x = 8;
    for (const State& state : states) {
      CSkinButton& key = keys.emplace_back(shared);
      key.Create(pictures[0], x, y, kSelectorCommand, HitShape::Rectangle, 1, kStyleSelector, 0, kKeyUp);
      // The pictures are added in the theme's order after the first, so a state's picture number
      // is also the key's picture number.
      for (int i = 1; i < 6; ++i) key.AddPicture(pictures[i]);
      key.SetPictureAndParts(state.picture, state.parts);
      key.Place(0, 0, 0, 0);
      // The two parts are the left and right halves of the key, 50 pixels each. They are set for
      // one-part keys as well.
      key.SetPartRect(0, {x, y, x + 50, y + 34});
      key.SetPartRect(1, {x + 50, y, x + 100, y + 34});
      key.Activate(window);
      key.SetColours(0, 0);
      key.SetInactiveColours(0, 0);
      key.SetLegend(0, state.legend);
      if (state.parts == 2) {
        key.SetLegend(1, "L");
        key.SetLegend(2, "T");
      }
      // Comes last, because the hover states read the key's rectangle, which Create and Place have
      // to settle first, and Deactivate needs an active key to have an effect.
      state.set(key);
      x += 102;
    }
    y += 40;
  }

  // Function keys: every picture of the 150 x 60 and 150 x 30 families, each column.
  const int functionPictures[] = {32880, 628, 590, 610, 686, 693, 691, 692, 629, 630, 631, 632, 637, 633};
  int x = 8;
  for (int id : functionPictures) {
    CSkinImage& picture = images.emplace_back();
    // Seven of the fourteen pictures have two rows of frames. Each row gets a key of its own, the
    // second one 34 pixels below the first.
    const int rows = id == 32880 || id == 628 || id == 590 || id == 610 || id == 686 || id == 693 || id == 692 ? 2 : 1;
    picture.LoadImageResource(id, true, 100, 100, 5, rows);
    for (int row = 0; row < rows; ++row) {
      CSkinButton& key = keys.emplace_back(settings.front());
      key.Create(&picture, x, y + row * 34, 32000, HitShape::Ellipse, 0, kStyleTwoCommand, row, kKeyUp);
      key.SetPictureAndParts(0, 0);
      key.Place(0, 0, 0, 0);
    }
    x += picture.GetDisplayFrameWidth() + 4;
    // Checked after placing. With frames 150 wide, x reaches 1086 after seven pictures, so the
    // fourteen fill two lines, 72 pixels apart to leave room for two rows of keys.
    if (x > 1000) {
      x = 8;
      y += 72;
    }
  }

  auto* panel = new CKeyPanel(keys);
  panel->Show();
  panel->Raise();
  panel->Refresh();
  ASSERT_TRUE(test::PumpUntil([&] { return panel->paints > 0; })) << "the window never painted";
  SetProcessClock(nullptr);
  // The photograph is taken from the screen, so events run a little longer after the first paint.
  test::PumpFor(300);
  const wxRect rect = panel->GetScreenRect();
  const wxImage image = test::ScreenImageOf(*panel);
  test::SaveGuiImage(image, "skin-keys.png");

  // The Classic talk key that is on shows red below its legend.
  const CSkinButton& on = keys[1];
  // The second Classic key stands at 110, 8, so with the frame in the screen's corner the point is
  // 160, 37: half way across and below the legend area, which ends 26 pixels down the key.
  const int px = on.ClientRect().left + 50 - rect.GetX();
  const int py = on.ClientRect().top + 29 - rect.GetY();
  // Red has to lead by more than 40. Neither a grey key nor the frame's background, whose red is
  // its weakest component, can pass.
  EXPECT_GT(image.GetRed(px, py), image.GetGreen(px, py) + 40) << "no lit talk key at " << px << "," << py;
  EXPECT_GT(image.GetRed(px, py), image.GetBlue(px, py) + 40);
  panel->Destroy();
  // Destroy only schedules the deletion of a frame. Events run until it is really gone, because
  // the frame refers to the local keys.
  test::PumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
