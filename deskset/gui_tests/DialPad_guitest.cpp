// The dial pad's two layouts under a virtual display, over a stand-in panel
// frame: the standard one captioned "Dial Pad" without a backspace key, the
// touch one maximised on the model's first screen in a larger font; each
// shows the digits kept from the last dial and is photographed. Its keys,
// edit, "Dial" and Escape are the real program's, driven through XTest in
// the deskset_statistics system test; what they do to the digits is the
// logic's own test.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "deskset/wx/CDialPadDlg.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

class DialPadWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    m_panel = new wxFrame(nullptr, wxID_ANY, "Panel", wxPoint(0, 0), wxSize(400, 300));
    m_panel->Show();
  }
  void TearDown() override {
    for (wxWindow* window : wxTopLevelWindows) {
      window->Hide();
      window->Destroy();
    }
    test::PumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
  }

  wxFrame* m_panel = nullptr;
};

TEST_F(DialPadWindow, StandardLayoutShowsTheKeptDigits) {
  std::string dialText = "555";
  auto* pad = new CDialPadDlg(m_panel, dialText, PlaceDialPad(false, {}, 0));
  EXPECT_FALSE(pad->IsTouchLayout());
  EXPECT_EQ(pad->FindWindow(CDialPadLogic::kBackspaceId), nullptr);
  EXPECT_EQ(pad->GetTitle(), "Dial Pad");
  EXPECT_EQ(pad->GetFont().GetPointSize(), 8);
  pad->Open();
  ASSERT_TRUE(test::PumpUntil([&] { return pad->IsShownOnScreen(); }));
  EXPECT_EQ(pad->Edit().GetValue(), "555");
  test::PumpFor(300);
  test::PhotographWindow(*pad, "dial-pad.png");
}

TEST_F(DialPadWindow, TouchLayoutFillsTheModelsScreenWithABackspaceKey) {
  std::string dialText = "555";
  const DialPadPlacement placement = PlaceDialPad(true, {1, 800, 600}, 0);
  auto* pad = new CDialPadDlg(m_panel, dialText, placement);
  EXPECT_TRUE(pad->IsTouchLayout());
  EXPECT_FALSE(pad->HasFlag(wxCAPTION));
  EXPECT_EQ(pad->GetFont().GetPointSize(), 24);
  EXPECT_NE(pad->FindWindow(CDialPadLogic::kBackspaceId), nullptr);
  pad->Open();
  ASSERT_TRUE(test::PumpUntil([&] { return pad->IsShownOnScreen(); }));
  test::PumpFor(300);
  const wxRect rect = pad->GetScreenRect();
  EXPECT_EQ(rect.GetLeft(), 0);
  EXPECT_GE(rect.GetWidth(), 800) << "the model's screen, or the display when a window manager maximises";
  EXPECT_EQ(pad->Edit().GetValue(), "555");
  test::PhotographWindow(*pad, "dial-pad-touch.png");
}

}  // namespace
}  // namespace orun
