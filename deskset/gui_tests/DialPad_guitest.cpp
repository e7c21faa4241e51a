// The dial pad under a virtual display, over a stand-in panel frame that
// counts the dial commands it receives: the standard layout types digits
// and dials, the touch layout (maximised on the model's first screen)
// edits the kept digits with its backspace and forgets them on the close
// box. Both are photographed.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "deskset/wx/CDialPadDlg.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

void Click(wxWindow& dialog, int id) {
  wxWindow* control = dialog.FindWindow(id);
  ASSERT_NE(control, nullptr) << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(click);
}

class DialPadWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    m_panel = new wxFrame(nullptr, wxID_ANY, "Panel", wxPoint(0, 0), wxSize(400, 300));
    m_panel->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++m_dials; }, CDialPadLogic::kDialCommand);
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
  int m_dials = 0;
};

TEST_F(DialPadWindow, TypesDigitsOverTheKeptOnesAndDials) {
  std::string dialText = "555";
  auto* pad = new CDialPadDlg(m_panel, dialText, PlaceDialPad(false, {}, 0));
  EXPECT_FALSE(pad->IsTouchLayout());
  EXPECT_EQ(pad->FindWindow(CDialPadLogic::kBackspaceId), nullptr);
  EXPECT_EQ(pad->GetTitle(), "Dial Pad");
  EXPECT_EQ(pad->GetFont().GetPointSize(), 8);
  pad->Open();
  ASSERT_TRUE(test::PumpUntil([&] { return pad->IsShownOnScreen(); }));
  EXPECT_EQ(pad->Edit().GetValue(), "555");
  for (const int key : {1052, 1050, 1049, 1051}) Click(*pad, key);
  EXPECT_EQ(pad->Edit().GetValue(), "10*#");
  test::PumpFor(300);
  test::PhotographWindow(*pad, "dial-pad.png");

  Click(*pad, CDialPadLogic::kDialId);
  EXPECT_TRUE(test::PumpUntil([&] { return m_dials == 1; })) << "the dial reaches the panel window";
  EXPECT_FALSE(pad->IsShown());
  EXPECT_EQ(dialText, "10*#");
}

TEST_F(DialPadWindow, TouchLayoutFillsTheModelsScreenEditsWithBackspaceAndForgetsOnClose) {
  std::string dialText = "555";
  const DialPadPlacement placement = PlaceDialPad(true, {1, 800, 600}, 0);
  auto* pad = new CDialPadDlg(m_panel, dialText, placement);
  EXPECT_TRUE(pad->IsTouchLayout());
  EXPECT_FALSE(pad->HasFlag(wxCAPTION));
  EXPECT_EQ(pad->GetFont().GetPointSize(), 24);
  pad->Open();
  ASSERT_TRUE(test::PumpUntil([&] { return pad->IsShownOnScreen(); }));
  test::PumpFor(300);
  const wxRect rect = pad->GetScreenRect();
  EXPECT_EQ(rect.GetLeft(), 0);
  EXPECT_GE(rect.GetWidth(), 800) << "the model's screen, or the display when a window manager maximises";

  Click(*pad, CDialPadLogic::kBackspaceId);
  Click(*pad, 1048);
  EXPECT_EQ(pad->Edit().GetValue(), "559");
  test::PumpFor(200);
  test::PhotographWindow(*pad, "dial-pad-touch.png");

  pad->Close();
  EXPECT_TRUE(test::PumpUntil([&] { return m_dials == 1 && !pad->IsShown(); }));
  EXPECT_EQ(dialText, "") << "the close box forgets the digits";
}

}  // namespace
}  // namespace orun
