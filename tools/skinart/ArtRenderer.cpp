/*
 * Turns catalogue entries into cairo surfaces and surfaces into PNG bytes, and back.
 * RenderCatalogue takes each entry through RenderPicture and EncodePng and keeps only the bytes
 * with a copy of the entry, so one surface is alive at a time. The two stream callbacks let cairo
 * write to and read from memory instead of files.
 */
#include "tools/skinart/ArtRenderer.h"

#include <cstring>

#include "tools/skinart/ArtPainters.h"

namespace orun::skinart {
namespace {

// Cairo may deliver one image in several pieces, so each call appends.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<unsigned char>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

struct ReadCursor {
  const std::vector<unsigned char>* bytes;
  std::size_t offset;
};

cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  // The offset never passes the size, so the unsigned subtraction cannot wrap. Too few bytes left
  // is an error, not a partial read.
  if (cursor->bytes->size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes->data() + cursor->offset, length);
  cursor->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

SurfacePtr RenderPicture(const ArtPicture& picture) {
  const cairo_format_t format = picture.kind == ArtKind::Png ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
  SurfacePtr surface(cairo_image_surface_create(format, picture.width, picture.height));
  cairo_t* cr = cairo_create(surface.get());
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  if (picture.kind == ArtKind::Bitmap) {
    // Opaque pictures start black, like a fresh bitmap.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
  }
  PaintPicture(cr, picture);
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return surface;
}

std::vector<unsigned char> EncodePng(cairo_surface_t* surface) {
  std::vector<unsigned char> png;
  // A failure part way may leave some bytes behind; clearing them makes empty mean failure.
  if (cairo_surface_write_to_png_stream(surface, &AppendBytes, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  return png;
}

SurfacePtr DecodePng(const std::vector<unsigned char>& png) {
  // The cursor may live on the stack because cairo reads the whole image before the call returns.
  ReadCursor cursor{&png, 0};
  return SurfacePtr(cairo_image_surface_create_from_png_stream(&ReadBytes, &cursor));
}

std::vector<RenderedPicture> RenderCatalogue() {
  std::vector<RenderedPicture> rendered;
  for (const ArtPicture& picture : ArtCatalogue()) {
    SurfacePtr surface = RenderPicture(picture);
    rendered.push_back({picture, EncodePng(surface.get())});
  }
  return rendered;
}

}  // namespace orun::skinart
