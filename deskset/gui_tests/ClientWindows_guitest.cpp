// The client programs' small windows under a virtual display: Deskset's
// About box (icon 611) and the status line, photographed into the test's
// output folder; the window functions on a real frame (caption, restore and
// save of its place, maximising without the system menu, device events
// posted to the window).
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <thread>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "client/wx/CAboutDlg.h"
#include "client/wx/CStatusWindow.h"
#include "client/wx/CWxDeviceNotifications.h"
#include "client/wx/CWxWindowPosition.h"
#include "client/wx/WindowFunctions.h"
#include "common/base/CSoftwareVersion.h"
#include "deskset/PictureCodec.h"
#include "deskset/SkinResources.h"
#include "deskset/WxPixmapConversion.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

wxBitmap ProgramIcon() {
  const SkinResource* resource = FindSkinResource(611, SkinResourceKind::Png);
  if (!resource) return {};
  const std::optional<CPixmap> picture = DecodePicture(resource->bytes, resource->size);
  return picture ? wxBitmap(ToWxImage(*picture, true)) : wxBitmap();
}

// Later tests photograph the screen: nothing of this one may stay on it.
void DestroyAll() {
  for (wxWindow* window : wxTopLevelWindows) {
    window->Hide();
    window->Destroy();
  }
  test::PumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
  test::PumpFor(100);
}

TEST(StatusLine, IsGreenTextOnBlackSixteenPixelsHigh) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Status", wxPoint(20, 20), wxSize(420, 80));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddStretchSpacer();
  auto* status = new CStatusWindow(frame);
  sizer->Add(status, 0, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  EXPECT_TRUE(status->StatusText().IsEmpty());
  status->SetStatusText("Connected to 127.0.0.1 as Studio A");
  frame->Layout();
  test::PumpUntil([&] { return status->GetSize().GetHeight() == CStatusWindow::kHeight; });
  EXPECT_EQ(status->GetSize().GetHeight(), CStatusWindow::kHeight);
  const wxImage line = test::ScreenImageOf(*status);
  test::PhotographWindow(*status, "status-line.png");
  int green = 0, black = 0;
  for (int y = 0; y < line.GetHeight(); ++y) {
    for (int x = 0; x < line.GetWidth(); ++x) {
      const int r = line.GetRed(x, y), g = line.GetGreen(x, y), b = line.GetBlue(x, y);
      if (r < 40 && g > 150 && b < 40) ++green;
      if (r + g + b == 0) ++black;
    }
  }
  EXPECT_GT(green, 20) << "no green text";
  EXPECT_GT(black, line.GetWidth() * line.GetHeight() / 2) << "no black background";
  DestroyAll();
}

TEST(WindowFunctions, TitleRestoreSaveAndMaximise) {
  test::CTempFolder temp;
  CProfileSettings::SelectProfile("");
  CProfileSettings profile;
  ASSERT_TRUE(profile.SetWindowPosition("Login", {100, 80, 500, 380}));
  // The rectangle is the frame's corner and the client area's size: under
  // the window manager the frame comes outside, and nothing drifts (the
  // program's CWxClientAreas is the test main's).
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Login", wxPoint(10, 10), wxSize(200, 100));
  SetWindowTitle(*frame);
  EXPECT_EQ(frame->GetTitle(), "Orun Login");
  {
    CWxWindowPosition place(*frame, "Login", true);
    place.Restore(profile);
    frame->Show();
    const auto placed = [&] { return wxRect(frame->GetPosition(), frame->GetClientSize()); };
    EXPECT_TRUE(test::PumpUntil([&] { return placed() == wxRect(100, 80, 400, 300); }))
        << "at " << placed().x << "," << placed().y << " " << placed().width << "x" << placed().height;
    frame->Move(200, 150);
    frame->SetClientSize(320, 240);
    test::PumpUntil([&] { return place.NormalRect() == WindowRect{200, 150, 520, 390}; });
    place.Save(profile);
    EXPECT_EQ(profile.GetWindowPosition("Login"), (WindowRect{200, 150, 520, 390}));
  }
  MaximizeWithoutSystemMenu(*frame);
  EXPECT_EQ(frame->GetWindowStyleFlag() & (wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX), 0);
  DestroyAll();
}

TEST(WindowFunctions, DeviceArrivalsAndRemovalsReachTheWindow) {
  test::CFakeAudioDevices devices;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Devices");
  std::vector<int> kinds;
  frame->Bind(EVT_ORUN_DEVICE_CHANGE, [&](wxThreadEvent& event) { kinds.push_back(event.GetInt()); });
  {
    CWxDeviceNotifications registration(devices, *frame);
    // From the sound server's own thread, as the real events come.
    std::thread server([&] {
      devices.Raise({AudioDeviceEvent::Kind::Added, AudioDirection::Capture, 7});
      devices.Raise({AudioDeviceEvent::Kind::Changed, AudioDirection::Capture, 7});
      devices.Raise({AudioDeviceEvent::Kind::Removed, AudioDirection::Render, 3});
    });
    server.join();
    EXPECT_TRUE(test::PumpUntil([&] { return kinds.size() == 2; }));
  }
  devices.Raise({AudioDeviceEvent::Kind::Added, AudioDirection::Capture, 8});  // registration ended
  test::PumpFor(50);
  EXPECT_EQ(kinds, (std::vector<int>{static_cast<int>(AudioDeviceEvent::Kind::Added),
                                     static_cast<int>(AudioDeviceEvent::Kind::Removed)}));
  DestroyAll();
}

TEST(AboutBox, ShowsDesksetsNamesVersionAndIcon) {
  const wxBitmap icon = ProgramIcon();
  ASSERT_TRUE(icon.IsOk()) << "no program icon 611";
  const std::string version = CSoftwareVersion(true).Format();
  auto* about = new CAboutDlg(nullptr, MakeAboutBoxTexts("Deskset", version), icon);
  // Last: without a window manager, windows opened after a dialog has
  // closed never reach the screen, so nothing is photographed after it.
  about->Show();
  about->Raise();
  test::PumpFor(300);
  EXPECT_EQ(about->GetTitle(), "About Orun Deskset");
  EXPECT_EQ(about->ProductLine(), wxString::FromUTF8("Orun Deskset " + version));
  EXPECT_TRUE(about->CopyrightLine().Contains("Pelliton"));
  EXPECT_NE(about->FindWindow(wxID_OK), nullptr);
  const wxImage shot = test::PhotographWindow(*about, "about-box.png");
  // Mostly the dialog's own face, not what the screen held before it.
  const wxColour face = about->GetBackgroundColour();
  int faced = 0;
  for (int y = 0; y < shot.GetHeight(); ++y) {
    for (int x = 0; x < shot.GetWidth(); ++x) {
      faced += shot.GetRed(x, y) == face.Red() && shot.GetGreen(x, y) == face.Green() && shot.GetBlue(x, y) == face.Blue();
    }
  }
  EXPECT_GT(faced, shot.GetWidth() * shot.GetHeight() / 2) << "the picture is not the About box";
  DestroyAll();
}

}  // namespace
}  // namespace orun
