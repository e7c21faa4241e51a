// Deskset's configuration and options dialogs under a virtual display:
// photographed (standard template, touch template with its keyboard area
// shown, options), and the options dialog's clicks run modally to its
// ends. What the configuration dialog takes from the mouse and the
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

void Press(wxWindow& button) {
  wxCommandEvent event(wxEVT_BUTTON, button.GetId());
  event.SetEventObject(&button);
  button.ProcessWindowEvent(event);
}

void Click(wxCheckBox& check, bool checked) {
  check.SetValue(checked);
  wxCommandEvent event(wxEVT_CHECKBOX, check.GetId());
  event.SetEventObject(&check);
  event.SetInt(checked ? 1 : 0);
  check.ProcessWindowEvent(event);
}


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

TEST(OptionsWindow, ShowsTheClientsOptionsAndStoresEachClickWhateverEndsIt) {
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
  dialog->Hide();
  // Escape after a click: Cancel, the click stays.
  dialog->CallAfter([&] {
    Click(*dialog->Check(OptionsControlId::kHideDisabledSelectors), true);
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    dialog->ProcessWindowEvent(escape);
  });
  EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
  bool on = false;
  EXPECT_TRUE(tables.GetDisplayOption(3, Option::HideDisabledSelectors, on));
  EXPECT_TRUE(on);
  // Two clicks and Close: OK, the option as it was.
  dialog->CallAfter([&] {
    Click(*dialog->Check(OptionsControlId::kHideSelectorLegends), false);
    Click(*dialog->Check(OptionsControlId::kHideSelectorLegends), true);
    Press(*dialog->FindWindow(OptionsControlId::kClose));
  });
  EXPECT_EQ(dialog->ShowModal(), wxID_OK);
  EXPECT_TRUE(tables.GetDisplayOption(3, Option::HideSelectorLegends, on));
  EXPECT_TRUE(on);
  dialog->Destroy();
}

}  // namespace
}  // namespace orun
