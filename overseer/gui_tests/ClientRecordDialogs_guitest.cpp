// The client options dialog in its three layouts and the client audio
// settings dialog as real windows against a real Crossbar: loaded through a
// logged-in console session, what they show of the server's records,
// photographed; a modal run ended by the lost link. A box ticked and OK in
// each, saved by crossbar, and Escape are the real program's, driven
// through XTest in the overseer_client_configuration system test.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "platform/wx/CWxClientAreas.h"
#include "common/link/CLink.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "overseer/wx/CClientConfigurationAudioSettingsDlg.h"
#include "overseer/wx/CClientConfigurationOptionsDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

constexpr int kDesk = 0, kTrunk = 1, kCamera = 2;

// Builds one client section whose label, login and description all follow from index: 1 gives
// LABEL_ID 10002, "login1", "pw1" and "Studio 1". The test cases rely on these derived texts.
std::string Client(int index, const char* type, const char* name) {
  const std::string n = std::to_string(index);
  return "[client" + n + "]\nLABEL_ID = " + std::to_string(10001 + index) +
         "\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = " + n + "\nLABEL_TYPE = " + type + "\nSELECTOR_NAME = \"" +
         name + "\"\nDESCRIPTION = \"Studio " + n + "\"\nLOGIN_NAME = \"login" + n + "\"\nLOGIN_PASSWORD = \"pw" + n +
         "\"\n";
}

// The constants double as LABEL_INDEX here and as the client number handed to the dialogs, so each
// must keep its own value.
const std::string kSystem = Client(kDesk, "DSK_DESKTOP_PANEL", "Desk") +
                            Client(kTrunk, "SIP_REGISTERED_TRUNK", "Trunk") +
                            Client(kCamera, "RTSP_VIDEO_SOURCE", "Camera");

// Starts a server and a console session for each test, logged in before the test body runs. The
// members' order matters: the server needs the folder, and the console needs the server's port, so
// they are built in that order and destroyed in reverse.
class ClientRecordWindows : public ::testing::Test {
 protected:
  // The body runs before the members are destroyed, so the links are shut down while the session
  // and the server object still exist.
  ~ClientRecordWindows() override { CLink::ShutdownLinks(); }
  void SetUp() override {
    ASSERT_EQ(m_console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  }
  // Runs the toolkit and the session until done().
  bool Pump(const std::function<bool()>& done) {
    // The session's messages are handled on each check of the condition, so a server answer can
    // arrive while the toolkit's events run.
    return test::PumpUntil([&] {
      m_console.session.ProcessMessages();
      return done();
    });
  }
  template <typename Dialog>
  bool ShowLoaded(Dialog& dialog) {
    dialog.Show();
    const bool loaded = Pump([&] { return dialog.Logic().IsLoaded(); });
    // Runs even when loading failed; the result was taken before it, so this wait only gives the
    // window time to settle and paint.
    test::PumpFor(300);
    return loaded;
  }
  std::string Text(wxWindow* control) { return control->GetLabel().utf8_string(); }

  test::CTempFolder m_folder;
  test::CCrossbar m_crossbar{m_folder, "crossbar", kSystem};
  test::CConsole m_console{"Gui", m_crossbar.port};
};

TEST_F(ClientRecordWindows, OptionsInTheirThreeLayouts) {
  struct Case {
    int client;
    const char* photo;
    const char* selected;
  };
  // The expected text joins the type's display name, the selector name and the description that
  // Client() wrote, as in "Desk" and "Studio 0" for index 0.
  const Case cases[] = {{kDesk, "overseer-client-options-panel.png", "DSK: Windows Desktop / Desk / Studio 0"},
                        {kTrunk, "overseer-client-options-sip.png", "SIP: Registered Trunk / Trunk / Studio 1"},
                        {kCamera, "overseer-client-options-rtsp.png", "RTSP: Video Source / Camera / Studio 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    // Allocated with new because a modeless wx window is released through Destroy(), which may
    // delete it later, once its pending events are handled.
    auto* dialog = new CClientConfigurationOptionsDlg(nullptr, m_console.store, m_console.session, c.client);
    ASSERT_TRUE(ShowLoaded(*dialog));
    EXPECT_NE(dialog->GetTitle().utf8_string().find("Client Configuration Options"), std::string::npos);
    EXPECT_EQ(Text(dialog->Control(1016)), c.selected);
    test::PhotographWindow(*dialog, c.photo);
    if (c.client == kDesk) {
      EXPECT_FALSE(static_cast<wxCheckBox*>(dialog->Control(1038))->GetValue());
      EXPECT_TRUE(dialog->Control(1017)->IsShown()) << "the default's marker";
    } else if (c.client == kTrunk) {
      // Pumped rather than checked once, since the control may become enabled only after the
      // dialog reports itself loaded.
      EXPECT_TRUE(Pump([&] { return static_cast<wxComboBox*>(dialog->Control(1233))->IsEnabled(); }));
    } else {
      EXPECT_EQ(static_cast<wxTextCtrl*>(dialog->Control(1132))->GetValue(), "8080");
    }
    dialog->Destroy();
  }
}

TEST_F(ClientRecordWindows, AudioSettingsInDebugMode) {
  // The last argument turns debug mode on; the layout and lost link tests pass false.
  auto* dialog = new CClientConfigurationAudioSettingsDlg(nullptr, m_console.store, m_console.session, kDesk, true);
  ASSERT_TRUE(ShowLoaded(*dialog));
  EXPECT_TRUE(dialog->Control(1083)->IsShown()) << "debug mode's control";
  EXPECT_EQ(Text(dialog->Control(1061)), "0 dB");
  test::PumpFor(200);
  test::PhotographWindow(*dialog, "overseer-client-audio-settings.png");
  dialog->Destroy();
}

TEST_F(ClientRecordWindows, AudioSettingsKeepTheirLayoutWhenTheCodecChanges) {
  auto* dialog = new CClientConfigurationAudioSettingsDlg(nullptr, m_console.store, m_console.session, kDesk, false);
  ASSERT_TRUE(ShowLoaded(*dialog));
  auto* codecs = wxDynamicCast(dialog->Control(CClientAudioSettingsLogic::kCodec), wxChoice);
  ASSERT_NE(codecs, nullptr);
  // With a single codec the loop below would never change the layout, and the test would pass
  // without proving anything.
  ASSERT_GT(codecs->GetCount(), 1u);
  // Every control but the codec's own rows, where it was.
  const auto places = [&] {
    std::vector<wxRect> rects;
    using A = CClientAudioSettingsLogic;
    for (wxWindow* each : {dialog->Control(A::kAgc), dialog->Control(A::kEcho), dialog->Control(A::kEncryption),
                           dialog->FindWindow(wxID_OK)})
      rects.push_back(each->GetScreenRect());
    // The client size is compared as well, so a dialog that grows or shrinks while these controls
    // stay put still fails.
    rects.push_back(wxRect(dialog->GetClientSize()));
    return rects;
  };
  const std::vector<wxRect> before = places();
  for (unsigned codec = 0; codec < codecs->GetCount(); ++codec) {
    SCOPED_TRACE(codecs->GetString(codec).utf8_string());
    codecs->SetSelection(static_cast<int>(codec));
    // SetSelection changes the choice without sending an event, so the event a user's pick would
    // cause is built and sent by hand. Without it the dialog's handler would not run and the
    // comparison would hold trivially.
    wxCommandEvent chosen(wxEVT_CHOICE, codecs->GetId());
    chosen.SetEventObject(codecs);
    chosen.SetInt(static_cast<int>(codec));
    codecs->ProcessWindowEvent(chosen);
    // Lets any layout or paint work queued by the handler finish before the places are measured.
    test::PumpFor(50);
    // Each codec is compared with the places taken before the first change, not with the previous
    // codec's, so small shifts cannot add up unnoticed.
    EXPECT_EQ(places(), before);
  }
  dialog->Destroy();
}

TEST_F(ClientRecordWindows, AModalDialogEndsAsCancelWhenTheLinkIsLost) {
  // The server is stopped before the dialog exists, and nothing in the test closes the dialog.
  // ShowModal therefore returns only if the dialog ends itself; otherwise the test would hang here
  // rather than fail an expectation.
  m_crossbar.process.Stop();
  CClientConfigurationAudioSettingsDlg dialog(nullptr, m_console.store, m_console.session, kDesk, false);
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
