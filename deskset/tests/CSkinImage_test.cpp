// Skin pictures: sizes from the loaders' integer formulas, failures that
// trace and leave sizes 0 (resources) or unchanged (files), text areas, the
// magenta mask, and the embedded pictures themselves.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <fstream>
#include <string>

#include "deskset/CPercentScaler.h"
#include "deskset/CSkinImage.h"
#include "deskset/PictureCodec.h"
#include "deskset/SkinResources.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// Pairs the size of the stored pixels with the size shown. The two differ when a strip is
// stretched only at drawing time or when truncation costs a pixel, so both are compared together
// in one check.
struct Sizes {
  int pixelW, pixelH, displayW, displayH;
  bool operator==(const Sizes&) const = default;
};

Sizes SizesOf(const CSkinImage& image) {
  return {image.PixelWidth(), image.PixelHeight(), image.DisplayWidth(), image.DisplayHeight()};
}

// gtest prints a failed Sizes comparison through this operator, which it finds because the
// operator shares the struct's namespace. Without it the failure message would be a dump of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Sizes& s) {
  return out << s.pixelW << "x" << s.pixelH << " shown " << s.displayW << "x" << s.displayH;
}

// A w x h PNG file whose every pixel has the given alpha.
std::string WritePng(const std::string& folder, int w, int h, unsigned char alpha) {
  // Saving needs the PNG handler, and several tests in one process may call this helper, so the
  // handler is added only when none is registered. wxImage owns the handler from then on.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image(w, h);
  image.SetRGB(wxRect(0, 0, w, h), 200, 100, 50);
  // A new wxImage has no alpha channel and GetAlpha would return null. InitAlpha must therefore
  // come before the fill, which writes one byte per pixel, w * h in all.
  image.InitAlpha();
  std::fill(image.GetAlpha(), image.GetAlpha() + w * h, alpha);
  const std::string path = folder + "/picture.png";
  EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
  return path;
}

TEST(CPercentScaler, TruncatesTowardZero) {
  CPercentScaler scaler;
  // A scaler that was given no percentage yet works at 100 and returns its input.
  EXPECT_EQ(scaler.Scale(33), 33);
  scaler.SetPercent(150);
  // 33 x 150 / 100 is 49.5, cut to 49. The negative value below gives -10.5, cut to -10 where
  // rounding down would give -11.
  EXPECT_EQ(scaler.Scale(33), 49);
  EXPECT_EQ(scaler.Scale(-7), -10);
  scaler.SetPercent(186);
  // 34 x 186 / 100 is 63.24, cut to 63. This is the height a 34 pixel strip gets in the tables
  // below.
  EXPECT_EQ(scaler.Scale(34), 63);
}

// Each row gives the picture number, the scale its art was drawn for, the scale wanted and the
// number of columns. The order of the integer steps matters: in the last row 51 x 186 / 100 = 94
// and 94 x 100 / 150 = 62, while a single step of 51 x 186 / 150 would give 63.
TEST(CSkinImage, ResourceSizesFollowTheIntegerFormulas) {
  struct Case {
    const char* what;
    int id;
    bool png;
    int art, target, columns;
    Sizes expected;
    int frameW, frameH;
  } const cases[] = {
      // A Classic strip stays as drawn and is stretched when drawn.
      {"bitmap art 100 shown at 186", 593, false, 100, 186, 5, {500, 34, 930, 63}, 186, 63},
      // Each step truncates: 51 x 150 / 100 = 76, 76 x 100 / 150 = 50.
      {"PNG art 100 shown at 150 is resampled", 671, true, 100, 150, 5, {750, 51, 750, 50}, 150, 50},
      {"PNG drawn for 150 shown at 150 is untouched", 646, true, 150, 150, 1, {263, 60, 262, 60}, 262, 60},
      // Factor 200 x 100 / 150 = 133 %, computed first.
      {"PNG art 150 shown at 200", 646, true, 150, 200, 1, {349, 79, 349, 79}, 349, 79},
      {"Classic 150 % strip shown at 186", 651, false, 150, 186, 5, {750, 51, 930, 62}, 186, 62},
  };
  for (const Case& c : cases) {
    CSkinImage image;
    image.LoadImageResource(c.id, c.png, c.art, c.target, c.columns, 1);
    EXPECT_EQ(SizesOf(image), c.expected) << c.what;
    EXPECT_EQ(image.IsPng(), c.png) << c.what;
    // A display frame is the shown width divided by the columns, as in 930 / 5 = 186.
    EXPECT_EQ(image.GetDisplayFrameWidth(), c.frameW) << c.what;
    EXPECT_EQ(image.GetDisplayFrameHeight(), c.frameH) << c.what;
    // A source frame is cut from the stored pixels instead, so the first strip gives 500 / 5 = 100
    // although its frames are shown 186 wide.
    EXPECT_EQ(image.GetSourceFrameWidth(), c.expected.pixelW / c.columns) << c.what;
  }
}

// Unlike LoadImageResource, this loader stretches the pixels while loading. The result sits in
// Bitmap() at its final 930 x 63, Image() stays empty and the pixel sizes stay 0, so a caller must
// take its sizes from the display values.
TEST(CSkinImage, BitmapLoaderStretchesOnceToTheDisplaySize) {
  CSkinImage image;
  image.LoadBitmapResource(593, 100, 186, false, 5, 1);
  EXPECT_EQ(SizesOf(image), (Sizes{0, 0, 930, 63}));
  EXPECT_EQ(image.Bitmap().Width(), 930);
  EXPECT_EQ(image.Bitmap().Height(), 63);
  EXPECT_TRUE(image.Image().IsEmpty());
  EXPECT_FALSE(image.HasMask());
  EXPECT_EQ(image.GetDisplayFrameWidth(), 186);
}

// A number is found only together with the right form, so asking for a bitmap as PNG, or the
// reverse, fails just like an unknown number.
TEST(CSkinImage, MissingResourcesTraceAndLeaveSizesZero) {
  struct Case {
    const char* what;
    bool bitmapLoader;
    int id;
    bool png;
    const char* trace;
  } const cases[] = {
      {"unknown number", false, 9999, true, "ERROR: Unable to Load Graphic (0x0000)"},
      {"a bitmap asked for as PNG", false, 593, true, "ERROR: Unable to Load Graphic (0x0000)"},
      {"a PNG asked for as bitmap", false, 694, false, "ERROR: Unable to Load Graphic (0x0000)"},
      {"bitmap loader, PNG number", true, 694, false, "ERROR: Unable to Load Bitmap (0x0000)"},
  };
  for (const Case& c : cases) {
    test::CTraceCapture trace;
    CSkinImage image;
    image.LoadImageResource(645, true, 100, 100, 1, 1);  // a previous picture
    if (c.bitmapLoader) {
      image.LoadBitmapResource(c.id, 100, 100, true, 1, 1);
      // Only the display sizes are pinned for this loader. The pixel sizes after such a failure
      // are not checked here.
      EXPECT_EQ(image.DisplayWidth(), 0) << c.what;
      EXPECT_EQ(image.DisplayHeight(), 0) << c.what;
    } else {
      image.LoadImageResource(c.id, c.png, 100, 100, 1, 1);
      EXPECT_EQ(SizesOf(image), (Sizes{0, 0, 0, 0})) << c.what;
    }
    // The capture began before the good load above, so a count of exactly one also shows that the
    // good load did not trace this error.
    EXPECT_EQ(trace.Count(c.trace), 1) << c.what << "\n" << trace.All();
  }
}

// The file counts as art for 200. At target 150 the factor is 150 x 100 / 200 = 75 %, so 68 rows
// become 51. The shown height is then 51 x 150 / 100 = 76 and 76 x 100 / 150 = 50.
TEST(CSkinImage, FilesAreAlwaysResampledBicubicAtTheirTarget) {
  test::CTempFolder temp;
  const std::string path = WritePng(temp.Path(), 200, 68, 128);
  struct Case {
    int target;
    Sizes expected;
  } const cases[] = {{100, {100, 34, 100, 34}}, {150, {150, 51, 150, 50}}, {200, {200, 68, 200, 68}}};
  for (const Case& c : cases) {
    CSkinImage image;
    image.LoadImageFile(path, 200, c.target, 1, 1);
    EXPECT_EQ(SizesOf(image), c.expected) << c.target;
    EXPECT_TRUE(image.IsPng());
    // Straight alpha is kept: the colour is not premultiplied.
    const std::uint8_t* pixel = image.Image().Pixel(10, 10);
    // Premultiplied by an alpha of 128, the red value would be about 100 instead of 200. The alpha
    // itself may move by one step in resampling.
    EXPECT_EQ(pixel[0], 200);
    EXPECT_NEAR(pixel[3], 128, 1);
  }
}

TEST(CSkinImage, UnreadableFilesTraceAndKeepThePreviousPicture) {
  test::CTempFolder temp;
  const std::string good = WritePng(temp.Path(), 200, 68, 255);
  const std::string garbage = temp.Path() + "/garbage.png";
  // The bytes begin with a valid PNG signature, so the failure has to come from decoding and not
  // from a first look at the header.
  std::ofstream(garbage, std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
  const std::string empty = temp.Path() + "/empty.png";
  // Opening the stream is what creates the file. Nothing is written, so it stays at zero bytes.
  std::ofstream(empty, std::ios::binary).flush();
  struct Case {
    std::string path;
    const char* trace;
  } const cases[] = {{temp.Path() + "/missing.png", "ERROR: Unable to Load Bitmap (0x0002)"},
                     {garbage, "ERROR: Unable to Load Bitmap (0x0000)"},
                     {empty, "ERROR: Unable to Load Bitmap (0x0000)"},
                     {temp.Path(), "ERROR: Unable to Load Bitmap (0x0015)"}};
  for (const Case& c : cases) {
    CSkinImage image;
    image.LoadImageFile(good, 200, 100, 1, 1);
    // The sizes alone could not tell a kept picture from an equal one loaded again, so the serial
    // is compared as well.
    const std::uint64_t serial = image.Image().Serial();
    test::CTraceCapture trace;
    // The failing call passes 5 columns and 2 rows on purpose. Columns() still being 1 shows that
    // a failed load does not take over the new layout either.
    image.LoadImageFile(c.path, 200, 100, 5, 2);
    EXPECT_EQ(trace.Count(c.trace), 1) << c.path << "\n" << trace.All();
    EXPECT_EQ(SizesOf(image), (Sizes{100, 34, 100, 34})) << c.path;
    EXPECT_EQ(image.Image().Serial(), serial) << c.path;
    EXPECT_EQ(image.Columns(), 1) << c.path;
  }
}

TEST(CSkinImage, TextAreaGivesAPictureLessImageItsSize) {
  CSkinImage image;
  // The null bold face leaves the bold font invalid but present, so it can still be asked for
  // IsValid().
  image.AddTextArea(0, {0, 0, 80, 13}, "Arial", nullptr, 80);
  EXPECT_EQ(image.DisplayWidth(), 80);
  EXPECT_EQ(image.DisplayHeight(), 13);
  EXPECT_EQ(image.GetDisplayFrameWidth(), 80);
  EXPECT_EQ(image.GetDisplayFrameHeight(), 13);
  const SkinTextArea area = image.GetTextArea(0);
  EXPECT_EQ(area.rect, (SkinRect{0, 0, 80, 13}));
  EXPECT_EQ(area.font->Family(), "Arial");
  EXPECT_EQ(area.font->TenthsOfPoint(), 80);
  EXPECT_FALSE(area.boldFont->IsValid());

  // A smaller area does not shrink it; a bold face gives the bold font.
  image.AddTextArea(1, {4, 8, 96, 26}, "Arial", "Arial Bold", 100);
  // The picture grows to the right and bottom edges of the area, 96 and 26, and not to the area's
  // own extent of 92 x 18.
  EXPECT_EQ(image.DisplayWidth(), 96);
  EXPECT_EQ(image.DisplayHeight(), 26);
  EXPECT_TRUE(image.GetTextArea(1).boldFont->IsBold());
  EXPECT_EQ(image.GetTextArea(1).boldFont->Family(), "Arial");
}

TEST(CSkinImage, FontsThatCannotBeMadeTraceAndAreasOutOfRangeAreIgnored) {
  test::CTraceCapture trace;
  CSkinImage image;
  // The trace joins face and size with a colon, so an empty face leaves nothing before ":60". The
  // area is still stored, and its edges give the width of 10 checked below.
  image.AddTextArea(2, {0, 0, 10, 10}, "", nullptr, 60);
  // Size 0 spoils the regular and the bold font alike, and each one traces by its own face name.
  image.AddTextArea(3, {0, 0, 10, 10}, "Arial Narrow", "Arial Bold", 0);
  EXPECT_EQ(trace.Count("ERROR: Failed to create point font :60"), 1) << trace.All();
  EXPECT_EQ(trace.Count("ERROR: Failed to create point font Arial Narrow:0"), 1) << trace.All();
  EXPECT_EQ(trace.Count("ERROR: Failed to create point font Arial Bold:0"), 1) << trace.All();
  // Slots 0 to 3 are used above, while 4 and -1 lie outside. The large rectangles would push the
  // width to 500 if either area were taken.
  image.AddTextArea(4, {0, 0, 500, 500}, "Arial", nullptr, 60);
  image.AddTextArea(-1, {0, 0, 500, 500}, "Arial", nullptr, 60);
  EXPECT_EQ(image.DisplayWidth(), 10);
  // Reading a slot out of range still gives an area whose font can be asked, and that font is
  // invalid.
  EXPECT_FALSE(image.GetTextArea(4).font->IsValid());
}

// The mask holds one byte per pixel, row by row, with 1 for a key pixel. In this 3 x 2 picture
// Pixel(1, 0) is entry 1 and Pixel(2, 1) is entry 1 x 3 + 2 = 5, the two zeros expected below.
TEST(CSkinImage, MagentaMaskMarksKeyPixelsAndBlackensThem) {
  CPixmap bitmap(3, 2, 0xFF, 0x00, 0xFF);
  std::uint8_t* red = bitmap.Pixel(1, 0);
  red[0] = 0xFF;
  red[2] = 0x00;
  std::uint8_t* almost = bitmap.Pixel(2, 1);
  almost[2] = 0xFE;  // one step off magenta stays
  std::vector<std::uint8_t> mask;
  ASSERT_TRUE(CSkinImage::CreateMask(mask, bitmap, CSkinImage::kMaskColour));
  EXPECT_EQ(mask, (std::vector<std::uint8_t>{1, 0, 1, 1, 1, 0}));
  EXPECT_EQ(bitmap.Pixel(0, 0)[0], 0);
  EXPECT_EQ(bitmap.Pixel(0, 0)[2], 0);
  EXPECT_EQ(bitmap.Pixel(1, 0)[0], 0xFF);
  EXPECT_EQ(bitmap.Pixel(2, 1)[2], 0xFE);

  test::CTraceCapture trace;
  CPixmap empty;
  // An empty pixmap is refused with a trace that names its size.
  EXPECT_FALSE(CSkinImage::CreateMask(mask, empty, CSkinImage::kMaskColour));
  EXPECT_EQ(trace.Count("ERROR: Failed to create transparency mask. (0x0)"), 1);
}

TEST(CSkinImage, BitmapLoaderWithMaskDrawsKeyPixelsTransparent) {
  CSkinImage image;
  image.LoadBitmapResource(594, 100, 100, true, 1, 1);
  ASSERT_TRUE(image.HasMask());
  // One mask byte belongs to each of the 333 x 25 = 8325 pixels. The size is asserted first
  // because the loop below uses the same index for the bitmap's bytes, four to a pixel with alpha
  // last.
  ASSERT_EQ(image.Mask().size(), static_cast<std::size_t>(333 * 25));
  // Our banner has no magenta: every pixel stays opaque.
  for (std::size_t i = 0; i < image.Mask().size(); ++i) {
    ASSERT_EQ(image.Mask()[i], 0);
    ASSERT_EQ(image.Bitmap().Bytes()[i * 4 + 3], 255);
  }
}

TEST(SkinResources, EveryPictureDecodesAndIsFoundOnlyInItsForm) {
  ASSERT_FALSE(SkinResources().empty());
  int previous = 0;
  for (const SkinResource& resource : SkinResources()) {
    // Equal neighbours are allowed, so the table must be in ascending order of number but a number
    // may occur more than once.
    EXPECT_GE(resource.id, previous);
    previous = resource.id;
    const std::optional<CPixmap> picture = DecodePicture(resource.bytes, resource.size);
    // An assertion and not an expectation, because the next lines dereference the picture.
    ASSERT_TRUE(picture) << resource.id;
    EXPECT_FALSE(picture->IsEmpty()) << resource.id;
    if (resource.kind == SkinResourceKind::Bitmap) {
      EXPECT_EQ(picture->Pixel(0, 0)[3], 255) << resource.id;
    }
  }
  for (int id : {694, 645, 646, 647, 695, 611, 671, 670, 672, 673, 674, 32880}) {
    EXPECT_NE(FindSkinResource(id, SkinResourceKind::Png), nullptr) << id;
    EXPECT_EQ(FindSkinResource(id, SkinResourceKind::Bitmap), nullptr) << id;
  }
  for (int id : {594, 600, 619, 593, 597, 613, 614, 617, 648, 649, 650, 651, 652, 620, 621, 622, 623, 624, 654, 655,
                 656}) {
    EXPECT_NE(FindSkinResource(id, SkinResourceKind::Bitmap), nullptr) << id;
    EXPECT_EQ(FindSkinResource(id, SkinResourceKind::Png), nullptr) << id;
  }
}

// The decoder has to answer damaged input with no picture. The fixed cases cut the data at
// different depths: nothing, part of the signature, the signature alone, the first 40 bytes and
// half a file.
TEST(PictureCodec, RejectsMalformedBytesWithoutCrashing) {
  const SkinResource* real = FindSkinResource(645, SkinResourceKind::Png);
  ASSERT_NE(real, nullptr);
  // The length is passed explicitly because picture data contains zero bytes, which would end a
  // plain C string early.
  const std::string whole(reinterpret_cast<const char*>(real->bytes), real->size);
  const std::string cases[] = {"", "\x89PNG", "\x89PNG\r\n\x1a\n", whole.substr(0, 40), whole.substr(0, whole.size() / 2),
                               std::string(100, '\0'),
                               // a chunk claiming 2 GB that are not there
                               std::string("\x89PNG\r\n\x1a\n\x7f\xff\xff\xffIHDR\0\0\0\0", 20)};
  for (const std::string& bytes : cases) EXPECT_FALSE(DecodePicture(bytes.data(), bytes.size())) << bytes.size();
  // Random damage to a real picture: a clean answer either way.
  unsigned seed = 38;
  std::printf("SEED=%u\n", seed);
  for (int round = 0; round < 200; ++round) {
    std::string damaged = whole;
    for (int k = 0; k < 4; ++k) {
      // Unsigned arithmetic wraps by definition, so the fixed seed gives the same damage on every
      // run. Position and value come from the higher bits, since the low bits of such a generator
      // repeat quickly.
      seed = seed * 1103515245u + 12345u;
      damaged[(seed >> 8) % damaged.size()] = static_cast<char>(seed >> 24);
    }
    const std::optional<CPixmap> picture = DecodePicture(damaged.data(), damaged.size());
    // Damage may hit bytes that do not matter, so success is allowed. A returned picture must then
    // have pixels.
    if (picture) {
      EXPECT_FALSE(picture->IsEmpty());
    }
  }
}

}  // namespace
}  // namespace orun
