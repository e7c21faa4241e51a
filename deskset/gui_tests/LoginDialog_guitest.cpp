// The login dialog under a virtual display, with fakes of the session and
// the configuration dialog: the standard layout logs in on LOGIN and shows
// the session's error; the touch layout's keyboard types into the name
// edit and ten Shifts cancel. Both are photographed.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "client/WindowPlacement.h"
#include "deskset/tests/FakeLoginDialogParts.h"
#include "deskset/wx/CWxLoginDialog.h"
#include "tests/support/FakePowerControl.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

void Click(wxWindow& control) {
  wxCommandEvent click(wxEVT_BUTTON, control.GetId());
  click.SetEventObject(&control);
  control.GetEventHandler()->ProcessEvent(click);
}

class LoginDialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CProfileSettings::SelectProfile("");
    m_profile.SetServerIPAddress("127.0.0.1");
    m_profile.SetLoginCredentials("alice", "pw");
    m_profile.SetAlwaysOnTop(false);
  }
  CWxLoginDialog::Parts Parts() { return {m_session, m_profile, m_configuration, m_power}; }

  test::CTempFolder m_temp;
  CProfileSettings m_profile;
  test::CFakeLoginSession m_session;
  test::CFakeConfigurationDialog m_configuration;
  test::CFakePowerControl m_power;
};

using LoginDialog = LoginDialogFixture;
using TouchLoginDialog = LoginDialogFixture;

TEST_F(LoginDialog, LogsInOnLoginShowsTheSessionsErrorAndSavesItsPlaceWithoutSize) {
  m_session.errorText = "Unable to connect to Crossbar!";
  CWxLoginDialog dialog(Parts(), false, false);
  dialog.CallAfter([&] {
    EXPECT_TRUE(test::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
    test::PumpFor(300);
    EXPECT_EQ(dialog.NameEdit().GetValue(), "alice");
    Click(*dialog.FindWindow(1));
    EXPECT_TRUE(test::PumpUntil([&] { return dialog.MessageText() == "Unable to connect to Crossbar!"; }));
    test::PumpFor(200);
    test::PhotographWindow(dialog, "login-dialog.png");
    dialog.Close();
  });
  bool firstStart = false;
  EXPECT_EQ(dialog.Run(firstStart), LoginDialogResult::Cancelled);
  EXPECT_EQ(m_session.logins, (std::vector<std::string>{"alice/pw"}));
  const StoredWindowPosition stored = ReadWindowPosition(m_profile, "Login");
  EXPECT_TRUE(stored.left && stored.top);
  EXPECT_FALSE(stored.right) << "saved without size";
}

TEST_F(TouchLoginDialog, TheKeyboardTypesIntoTheNameEditAndTenShiftsCancel) {
  m_profile.SetMaximizeWindow(true);
  m_profile.SetTouchScreen(true);
  CWxLoginDialog dialog(Parts(), false, true);
  dialog.CallAfter([&] {
    EXPECT_TRUE(test::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
    wxFocusEvent focus(wxEVT_SET_FOCUS, dialog.NameEdit().GetId());
    focus.SetEventObject(&dialog.NameEdit());
    dialog.NameEdit().GetEventHandler()->ProcessEvent(focus);
    EXPECT_TRUE(dialog.IsKeyboardShown());
    dialog.NameEdit().ChangeValue("");
    for (const int key : {2048, 2042, 2049, 2022, 2042, 2050, 2008, 2051}) Click(*dialog.KeyButton(key));
    EXPECT_EQ(dialog.NameEdit().GetValue(), "Bob ");
    Click(*dialog.KeyButton(2048));
    EXPECT_EQ(dialog.KeyButton(2008)->GetLabel(), "&&");
    test::PumpFor(500);
    test::PhotographWindow(dialog, "login-dialog-touch.png");
    for (int i = 0; i < 9; ++i) Click(*dialog.KeyButton(i % 2 ? 2048 : 2049));
  });
  bool firstStart = false;
  EXPECT_EQ(dialog.Run(firstStart), LoginDialogResult::Cancelled);
  EXPECT_TRUE(m_session.logins.empty());
}

}  // namespace
}  // namespace orun
