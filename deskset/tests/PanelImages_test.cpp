/*
 * Checks how LoadPanelImages decides between an image file in a local folder, a request to the
 * server and the built-in picture. The fake session supplies a file name and checksum for each
 * kind of image and records the names asked for. Since every built-in or loaded logo ends up in
 * the same slot of the key view, its width tells which one is shown.
 */
#include "deskset/PanelImages.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include "common/base/DataFile.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/tests/FakePanelHost.h"
#include "deskset/tests/FakePanelWindowSession.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

constexpr int kLogoSlot = 3;

// A w x h PNG file in folder.
void WritePng(const std::string& folder, const std::string& name, int w, int h) {
  // The handler list belongs to wxImage and lasts for the whole process, so the handler is added
  // once; wxImage takes ownership of it.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image(w, h);
  image.SetRGB(wxRect(0, 0, w, h), 20, 200, 50);
  // A failed assertion here leaves this helper but not the test that called it, which then goes on
  // without the file.
  ASSERT_TRUE(image.SaveFile(folder + name, wxBITMAP_TYPE_PNG));
}

struct ImageRig {
  // Runs after all members exist, so the view already has its theme before a test loads images
  // over it.
  ImageRig() { keys.SetupTheme(false, 100, "Modern", 100); }
  void Load(const std::string& style = "Modern") { LoadPanelImages(keys, session, temp.Path(), style); }
  // A logo file is art for 200 %: shown at 100 % it is half its pixels wide.
  int LogoWidth() const { return keys.Image(kLogoSlot).PixelWidth(); }

  test::CTempFolder temp;
  test::CFakePanelHost host;
  // Holds on to the host, which is therefore declared before it and destroyed after it.
  CPanelKeyView keys{host};
  test::CFakePanelWindowSession session;
};

// Covers the three stages of a logo file. A file of 123 pixels with the right sum shows at 61;
// with a wrong sum its name is requested and the built-in logo stays; once the 99-pixel
// replacement and its sum agree, it shows at 49.
TEST(PanelImages, AMatchingChecksumLoadsAMismatchAsksTheServerAndItsArrivalLoads) {
  ImageRig rig;
  WritePng(rig.temp.Path(), "logo.png", 123, 45);
  std::uint16_t sum = 0;
  ASSERT_TRUE(ComputeFileChecksum("logo.png", rig.temp.Path(), sum));

  rig.session.files[int(PanelImageKind::Logo)] = {"logo.png", sum};
  rig.Load();
  EXPECT_EQ(rig.LogoWidth(), 123 / 2);
  EXPECT_TRUE(rig.session.requestedFiles.empty());

  ImageRig stale;
  WritePng(stale.temp.Path(), "logo.png", 123, 45);
  // One more than the true sum is always a mismatch, even at 65535, where the cast wraps it to 0.
  stale.session.files[int(PanelImageKind::Logo)] = {"logo.png", static_cast<std::uint16_t>(sum + 1)};
  stale.Load();
  EXPECT_NE(stale.LogoWidth(), 123 / 2) << "the built-in logo meanwhile";
  ASSERT_EQ(stale.session.requestedFiles, std::vector<std::string>{"logo.png"});
  // The server's file arrives (33019): the same call finds it.
  WritePng(stale.temp.Path(), "logo.png", 99, 45);
  ASSERT_TRUE(ComputeFileChecksum("logo.png", stale.temp.Path(), sum));
  // File and announced sum now agree, so the second load takes the file and the request count
  // stays at one.
  stale.session.files[int(PanelImageKind::Logo)].checksum = sum;
  stale.Load();
  EXPECT_EQ(stale.LogoWidth(), 99 / 2);
  EXPECT_EQ(stale.session.requestedFiles.size(), 1u);
}

// Names with a path in them must neither be opened nor be passed on to the server. Two image kinds
// are given the same name, so the check is not tied to the logo.
TEST(PanelImages, ANameThatIsNotOnePlainFileIsRefusedAndNeverAsked) {
  for (const char* name : {"../x", "a/b", "..", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    ImageRig rig;
    rig.session.files[int(PanelImageKind::Logo)] = {name, 0};
    rig.session.files[int(PanelImageKind::WindowBackground)] = {name, 0};
    rig.Load();
    EXPECT_TRUE(rig.session.requestedFiles.empty());
    EXPECT_GT(rig.LogoWidth(), 0) << "the built-in logo";
  }
}

// None of the named files exists in the folder, so each image the style wants turns into a
// request, and the request list shows which kinds were considered.
TEST(PanelImages, ClassicTakesTheLogoAndTheSpacingOnly) {
  ImageRig rig;
  rig.session.files[int(PanelImageKind::Logo)] = {"logo.png", 1};
  rig.session.files[int(PanelImageKind::WindowBackground)] = {"back.png", 1};
  rig.session.files[int(PanelImageKind::SelectorBackground)] = {"keys.png", 1};
  rig.session.look.bannerColour = 0x123456;
  rig.session.look.rowGap = 9;
  rig.session.look.columnGap = 11;
  // Read before loading, as the value that Classic has to leave untouched.
  const std::uint32_t themeBanner = rig.keys.BannerColour();
  rig.Load("Classic");
  EXPECT_EQ(rig.session.requestedFiles, std::vector<std::string>{"logo.png"});
  EXPECT_EQ(rig.keys.BannerColour(), themeBanner);
  rig.Load("Modern");
  EXPECT_EQ(rig.keys.BannerColour(), 0x123456u);
  EXPECT_EQ(rig.keys.RowGap(), 9);
  EXPECT_EQ(rig.keys.ColumnGap(), 11);
  // One request came from the Classic load and three from Modern, which asks for the logo again
  // because it still has not arrived.
  EXPECT_EQ(rig.session.requestedFiles.size(), 4u);
}

}  // namespace
}  // namespace orun
