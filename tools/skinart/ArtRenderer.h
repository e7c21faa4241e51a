#pragma once
// Draws one catalogue picture and encodes it as PNG: ARGB for PNG pictures,
// opaque RGB for bitmap pictures. The same picture gives the same bytes on
// every run (fixed font options, no time stamps).
#include <cairo.h>

#include <memory>
#include <vector>

#include "tools/skinart/SkinArtCatalogue.h"

namespace orun::skinart {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

SurfacePtr RenderPicture(const ArtPicture& picture);
// Empty when cairo could not encode the surface.
std::vector<unsigned char> EncodePng(cairo_surface_t* surface);
SurfacePtr DecodePng(const std::vector<unsigned char>& png);

struct RenderedPicture {
  ArtPicture picture;
  std::vector<unsigned char> png;
};

std::vector<RenderedPicture> RenderCatalogue();

}  // namespace orun::skinart
