// The login dialog under a virtual display, with fakes of the session and
// the configuration dialog: the standard layout and the touch layout with
// its keyboard are photographed, and a closed dialog keeps its place. A
// click on LOGIN and the touch keyboard's keys are the real program's,
// driven through XTest in the deskset_login system test.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "client/WindowPlacement.h"
#include "deskset/tests/FakeLoginDialogParts.h"
#include "deskset/wx/CWxLoginDialog.h"
#include "tests/support/FakePowerControl.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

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

TEST_F(LoginDialog, ShowsTheProfilesNameAndSavesItsPlaceWithoutSize) {
  CWxLoginDialog dialog(Parts(), false, false);
  dialog.CallAfter([&] {
    EXPECT_TRUE(test::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
    test::PumpFor(300);
    EXPECT_EQ(dialog.NameEdit().GetValue(), "alice");
    test::PhotographWindow(dialog, "login-dialog.png");
    dialog.Close();
  });
  bool firstStart = false;
  EXPECT_EQ(dialog.Run(firstStart), LoginDialogResult::Cancelled);
  EXPECT_TRUE(m_session.logins.empty());
  const StoredWindowPosition stored = ReadWindowPosition(m_profile, "Login");
  EXPECT_TRUE(stored.left && stored.top);
  EXPECT_FALSE(stored.right) << "saved without size";
}

TEST_F(TouchLoginDialog, ShowsItsKeyboardWhileTheNameEditHasTheFocus) {
  m_profile.SetMaximizeWindow(true);
  m_profile.SetTouchScreen(true);
  CWxLoginDialog dialog(Parts(), false, true);
  dialog.CallAfter([&] {
    EXPECT_TRUE(test::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
    EXPECT_TRUE(test::PumpUntil([&] { return dialog.IsKeyboardShown(); }));
    test::PumpFor(500);
    test::PhotographWindow(dialog, "login-dialog-touch.png");
    dialog.Close();
  });
  bool firstStart = false;
  EXPECT_EQ(dialog.Run(firstStart), LoginDialogResult::Cancelled);
  EXPECT_TRUE(m_session.logins.empty());
}

}  // namespace
}  // namespace orun
