/*
 * Composes one PNG that shows the rendered pictures in rows. Place first works out a position for
 * each picture and the total height, because the sheet's surface must have its size before
 * anything is drawn. The drawing loop then pairs pictures and positions by index, decoding each
 * PNG again, so the sheet shows the encoded bytes and not the original surface.
 */
#include "tools/skinart/ContactSheet.h"

#include <algorithm>
#include <cstdio>

#include "tools/skinart/ArtCairo.h"

namespace orun::skinart {
namespace {

constexpr int kSheetWidth = 1100;
constexpr int kGap = 12;
constexpr int kCaption = 16;

struct Placement {
  int x;
  int y;
};

// Flows the pictures into rows; returns the sheet height.
int Place(const std::vector<RenderedPicture>& pictures, std::vector<Placement>& places) {
  int x = kGap;
  int y = kGap;
  int rowHeight = 0;
  for (const RenderedPicture& p : pictures) {
    // Narrow pictures still take 120 pixels, which leaves space for the caption.
    const int w = std::max(p.picture.width, 120);
    // With x at 900 and a width of 200, 900 + 200 + 12 exceeds 1100 and a new row starts. The
    // second test stops a picture wider than the sheet from leaving an empty row before it.
    if (x + w + kGap > kSheetWidth && x > kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    places.push_back({x, y});
    x += w + kGap;
    rowHeight = std::max(rowHeight, p.picture.height + kCaption);
  }
  return y + rowHeight + kGap;
}

void Checkerboard(cairo_t* cr, int x, int y, int w, int h) {
  cairo_save(cr);
  // The clip trims the last cells when the size is not a multiple of 8.
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  for (int cy = 0; cy < h; cy += 8) {
    for (int cx = 0; cx < w; cx += 8) {
      // Both offsets are multiples of 8: (8 + 0) / 8 is odd and dark, (8 + 8) / 8 is even and
      // light.
      SetColour(cr, ((cx + cy) / 8) % 2 ? Hex(0xBFBFBF) : Hex(0xEFEFEF));
      cairo_rectangle(cr, x + cx, y + cy, 8, 8);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace

std::vector<unsigned char> RenderContactSheet(const std::vector<RenderedPicture>& pictures) {
  std::vector<Placement> places;
  const int height = Place(pictures, places);
  SurfacePtr sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSheetWidth, height));
  cairo_t* cr = cairo_create(sheet.get());
  SetColour(cr, Hex(0xFFFFFF));
  cairo_paint(cr);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const ArtPicture& p = pictures[i].picture;
    const Placement at = places[i];
    char caption[80];
    std::snprintf(caption, sizeof caption, "%d  %dx%d  %dx%d %s", p.id, p.width, p.height, p.columns, p.rows,
                  p.kind == ArtKind::Png ? "PNG" : "BMP");
    DrawLettering(cr, caption, false, 11, at.x, at.y, 400, kCaption - 2, TextAlign::Left, Hex(0x202020));
    Checkerboard(cr, at.x, at.y + kCaption, p.width, p.height);
    SurfacePtr picture = DecodePng(pictures[i].png);
    cairo_set_source_surface(cr, picture.get(), at.x, at.y + kCaption);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  return EncodePng(sheet.get());
}

}  // namespace orun::skinart
