// Legend fonts: faces and weights as the skin names them, pixel heights at
// 96 dpi, and the faces resolving through fontconfig to the Liberation fonts.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

#include "deskset/CSkinFont.h"

namespace orun {
namespace {

// The file fontconfig picks for a family at a weight, as the toolkit asks.
std::string ResolvedFile(const CSkinFont& font) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.Family().c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, font.IsBold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file.substr(file.find_last_of('/') + 1);
}

TEST(CSkinFont, FacesResolveToTheLiberationFonts) {
  struct Case {
    const char* face;
    const char* family;
    bool bold;
    const char* file;
  } const cases[] = {
      {"Arial", "Arial", false, "LiberationSans-Regular.ttf"},
      {"Arial Bold", "Arial", true, "LiberationSans-Bold.ttf"},
      {"Arial Narrow", "Arial Narrow", false, "LiberationSansNarrow-Regular.ttf"},
  };
  for (const Case& c : cases) {
    const CSkinFont font = CSkinFont::FromFace(c.face, 100);
    EXPECT_EQ(font.Family(), c.family);
    EXPECT_EQ(font.IsBold(), c.bold) << c.face;
    EXPECT_EQ(ResolvedFile(font), c.file) << c.face << " (is fonts-liberation installed?)";
  }
}

TEST(CSkinFont, TenthsOfAPointBecomePixelsAt96Dpi) {
  struct Case {
    int tenths;
    int pixels;
  } const cases[] = {{100, 13}, {80, 10}, {60, 8}, {186, 24}, {111, 14}, {200, 26}};
  for (const Case& c : cases) EXPECT_EQ(CSkinFont::FromFace("Arial", c.tenths).PixelHeight(), c.pixels) << c.tenths;
}

TEST(CSkinFont, EmptyFaceOrSizeMakesNoFont) {
  EXPECT_FALSE(CSkinFont::FromFace("", 100).IsValid());
  EXPECT_FALSE(CSkinFont::FromFace("Arial", 0).IsValid());
  EXPECT_FALSE(CSkinFont::FromFace("Arial", -5).IsValid());
  // " Bold" alone is no family.
  const CSkinFont odd = CSkinFont::FromFace(" Bold", 100);
  EXPECT_EQ(odd.Family(), " Bold");
  EXPECT_FALSE(odd.IsBold());
}

}  // namespace
}  // namespace orun
