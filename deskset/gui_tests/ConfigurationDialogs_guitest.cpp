// Deskset's configuration and options dialogs under a virtual display:
// photographed (standard template, touch template with its keyboard area
// shown, options). The options dialog's clicks, Close and Escape are
// driven through XTest in the PanelOptions gui test against a real
// crossbar. What the configuration dialog takes from the mouse and the
// keyboard (a typed address and port, refused and then stored by OK,
// "Always On Top" stored, the warning on Escape, Cancel, the touch
// template's keyboard) is the real program's, driven through XTest in the
// deskset_configure and deskset_login system tests.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "client/wx/WxChoiceItems.h"
#include "deskset/tests/ConfigurationFixture.h"
#include "deskset/wx/CConfigurationDlg.h"
#include "deskset/wx/CWxConfigurationKeyboard.h"
#include "deskset/wx/CWxOnScreenKeys.h"
#include "deskset/wx/COptionsDlg.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

namespace Id = ConfigControlId;


class ConfigurationWindow : public test::ConfigurationFixture {
 protected:
  void SetUp() override {
    ConfigurationFixture::SetUp();
    profile.SetServerIPAddress("127.0.0.1");
  }
  CConfigurationDlg* Make(int templateId) {
    auto* dialog = new CConfigurationDlg(templateId, nullptr, profile, devices);
    dialog->SetWarningHandler([this](const std::string& text, const std::string&) { host.warnings.push_back(text); });
    dialog->SetKeyboard(&keyboard);
    return dialog;
  }
};

TEST_F(ConfigurationWindow, StandardTemplateShowsTheProfileAndKeepsEachDevicesReference) {
  profile.SetAudioOutputDevice(1, "Desk Speaker");
  CConfigurationDlg* dialog = Make(kConfigurationTemplateDesktop);
  dialog->OpenControls();
  dialog->Show();
  test::PumpFor(300);
  EXPECT_EQ(dialog->GetTitle(), "Orun Deskset Configuration");
  EXPECT_EQ(static_cast<wxTextCtrl*>(dialog->Control(Id::kPort))->GetValue(), "1000");
  auto& output = *static_cast<wxChoice*>(dialog->Control(Id::kOutput1));
  EXPECT_EQ(output.GetStringSelection(), "Desk Speaker");
  for (unsigned i = 0; i < output.GetCount(); ++i) {
    const std::string name = output.GetString(i).ToStdString();
    const EndpointReference expected = name == "Desk Speaker" ? "out.b" : name == "Headset Earphone" ? "out.a" : "";
    EXPECT_EQ(ChoiceDeviceReference(output, static_cast<int>(i)), expected) << name;
  }
  EXPECT_FALSE(dialog->KeyboardArea());
  test::PhotographWindow(*dialog, "configuration-dialog.png");
  dialog->Destroy();
}

TEST_F(ConfigurationWindow, TouchTemplateShowsItsKeysWhileAnEditHasTheFocus) {
  std::optional<CWxConfigurationKeyboard> keys;  // outlives the dialog, as the program's does
  auto* dialog = new CConfigurationDlg(kConfigurationTemplateTouch, nullptr, profile, devices);
  dialog->SetWarningHandler([this](const std::string& text, const std::string&) { host.warnings.push_back(text); });
  ASSERT_TRUE(dialog->KeyboardArea());
  keys.emplace(*dialog);
  dialog->SetKeyboard(&*keys);
  dialog->OpenControls();
  dialog->Show();
  test::PumpFor(200);
  for (int hidden : {Id::kMaximizeWindow, Id::kAlwaysOnTop, Id::kTouchScreen, Id::kUsingQb50, Id::kDomainAuthentication}) {
    EXPECT_FALSE(dialog->Control(hidden)->IsShown()) << hidden;
  }
  dialog->Control(Id::kPort)->SetFocus();
  EXPECT_TRUE(test::PumpUntil([&] { return dialog->KeyboardAreaShown(); }));
  EXPECT_EQ(keys->Keyboard().Target(), Id::kPort);
  EXPECT_TRUE(keys->Keys().Key(COnScreenKeyboard::kFirstKeyId)->IsShownOnScreen());
  test::PumpFor(300);
  test::PhotographWindow(*dialog, "configuration-dialog-touch.png");
  dialog->Destroy();
  test::PumpFor(50);
}

TEST(OptionsWindow, ShowsTheClientsOptions) {
  CClientConfigurationData tables;
  using Option = CClientConfigurationData::DisplayOption;
  ASSERT_TRUE(tables.SetDisplayOption(3, Option::HideSelectorLegends, true));
  auto* dialog = new COptionsDlg(kOptionsTemplateDesktop, nullptr, tables);
  dialog->SetClientIndex(3);
  dialog->OpenControls();
  dialog->Show();
  test::PumpFor(300);
  EXPECT_EQ(dialog->GetTitle(), "Orun Deskset Options");
  EXPECT_FALSE(dialog->Check(OptionsControlId::kHideDisabledSelectors)->GetValue());
  EXPECT_TRUE(dialog->Check(OptionsControlId::kHideSelectorLegends)->GetValue());
  test::PhotographWindow(*dialog, "options-dialog.png");
  dialog->Destroy();
}

}  // namespace
}  // namespace orun
