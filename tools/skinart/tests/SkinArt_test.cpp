// The artwork generator: every picture has its catalogue size and kind, the
// bytes are the same on every run, and the embedded-resource source lists
// each picture once.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>

#include "tools/skinart/ArtRenderer.h"
#include "tools/skinart/ResourceSource.h"

namespace orun::skinart {
namespace {

TEST(SkinArt, CatalogueHoldsEachNumberOnceAndWholeFrames) {
  std::set<int> ids;
  for (const ArtPicture& p : ArtCatalogue()) {
    EXPECT_TRUE(ids.insert(p.id).second) << p.id;
    EXPECT_EQ(p.width % p.columns, 0) << p.id;
    EXPECT_EQ(p.height % p.rows, 0) << p.id;
  }
  // The Classic strips at their three sizes, the logos and the icon.
  const std::tuple<int, int, int> kSizes[] = {{593, 500, 34}, {651, 750, 51}, {620, 1000, 68}, {655, 1000, 68},
                                              {645, 175, 40}, {646, 263, 60}, {647, 350, 80}, {694, 840, 525}};
  for (const auto& [id, w, h] : kSizes) {
    bool found = false;
    for (const ArtPicture& p : ArtCatalogue()) {
      if (p.id != id) continue;
      found = true;
      EXPECT_EQ(std::pair(p.width, p.height), std::pair(w, h)) << id;
    }
    EXPECT_TRUE(found) << id;
  }
}

TEST(SkinArt, RendersEveryPictureAtItsSizeAndKindTheSameEachRun) {
  const std::vector<RenderedPicture> rendered = RenderCatalogue();
  ASSERT_EQ(rendered.size(), ArtCatalogue().size());
  std::set<ArtSubject> repeated;
  for (const RenderedPicture& r : rendered) {
    const ArtPicture& p = r.picture;
    ASSERT_FALSE(r.png.empty()) << p.id;
    SurfacePtr decoded = DecodePng(r.png);
    EXPECT_EQ(cairo_image_surface_get_width(decoded.get()), p.width) << p.id;
    EXPECT_EQ(cairo_image_surface_get_height(decoded.get()), p.height) << p.id;
    // Bitmaps are opaque; a PNG keeps an alpha channel unless it is opaque throughout.
    if (p.kind == ArtKind::Bitmap) {
      EXPECT_EQ(cairo_image_surface_get_format(decoded.get()), CAIRO_FORMAT_RGB24) << p.id;
    }
    // Drawn again, the same bytes: one picture of each subject, and every
    // picture with lettering (fonts are where differences would creep in).
    const bool lettered = p.subject == ArtSubject::Banner || p.subject == ArtSubject::Logo;
    if (repeated.insert(p.subject).second || lettered) {
      SurfacePtr again = RenderPicture(p);
      EXPECT_EQ(EncodePng(again.get()), r.png) << "picture " << p.id << " differs between runs";
    }
  }
}

TEST(SkinArt, ResourceSourceListsEveryPictureSortedByNumber) {
  std::vector<RenderedPicture> pictures;
  pictures.push_back({{700, ArtKind::Png, 2, 1, 1, 1, ArtSubject::Banner}, {1, 2}});
  pictures.push_back({{600, ArtKind::Bitmap, 2, 1, 1, 1, ArtSubject::Banner}, {3}});
  const std::string source = ResourceSource(pictures);
  const auto first = source.find("{600, SkinResourceKind::Bitmap, kBitmap600, sizeof kBitmap600}");
  const auto second = source.find("{700, SkinResourceKind::Png, kPng700, sizeof kPng700}");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(source.find("kPng700[] = {\n0x01,0x02,"), std::string::npos);
}

}  // namespace
}  // namespace orun::skinart
