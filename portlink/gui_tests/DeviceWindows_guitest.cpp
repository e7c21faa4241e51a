// Portlink's other windows under a virtual display, each photographed: a
// device's configuration window (over fake sound cards and a JACK host on a
// fake client) showing its stored JACK device; the network settings showing
// the stored ones; a device's statistics window; the About box. Their input
// beside the device list (the network settings' typed port and emptied
// address among it) is the real program's, driven through XTest in the
// portlink_windows system test.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "audio/CAsioHost.h"
#include "client/CStatisticsLogic.h"
#include "client/ClientTexts.h"
#include "client/wx/CAboutDlg.h"
#include "client/wx/CStatisticsDlg.h"
#include "common/net/NetworkCards.h"
#include "platform/audio/CPulseAudio.h"
#include "platform/audio/FakeJackClient.h"
#include "portlink/CDeviceRegistry.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/wx/CConfigurationDlg.h"
#include "portlink/wx/CSystemConfigDlg.h"
#include "portlink/wx/CWxDeviceWindows.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;

// The cast also fails for a control of another class, so a wrong id and a wrong type both end the
// test with the id in the message instead of a null dereference.
template <typename T>
T& Control(wxWindow& window, int id) {
  auto* control = dynamic_cast<T*>(window.FindWindow(id));
  if (control == nullptr) throw std::runtime_error("control " + std::to_string(id) + " missing");
  return *control;
}

// Destroy on a top-level window only marks it and deletes it later, so a closed dialog can still
// stand in the toolkit's list; those are passed over.
CConfigurationDlg* FindConfigurationWindow() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<CConfigurationDlg*>(window); dialog && !dialog->IsBeingDeleted()) return dialog;
  }
  return nullptr;
}

class DeviceWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The profile comes first, because the device registry writes below the key chosen here.
    ASSERT_TRUE(SetupRegistryProfile("Studio"));
    ASSERT_TRUE(CDeviceRegistry(CDeviceRegistry::kProfileKey).SetServerIPAddress("127.0.0.1"));
    m_audio.capture = {{"usb_in", std::string("USB Headset Microphone")}, {"pci_in", std::string("Built-in Audio")}};
    m_audio.render = {{"usb_out", std::string("USB Headset Speaker")}, {"default", std::string("Default Output")}};
    // Fills the host's driver list from the fake client before a window is built over it.
    ASSERT_TRUE(m_asio.CreateDriverList());
  }
  DeviceConfigurationSources Sources() {
    // The sources point at the fixture's own host, so a window made from them must be gone before
    // the fixture is.
    return {m_audio, &m_asio, [] { return Strings{"dxxxB1C1", "dxxxB1C2"}; }};
  }

  test::CTempFolder m_temp;
  test::CFakeAudioDevices m_audio;
  test::CFakeJackClient m_jack;
  // Declared after m_jack, which it is built on: members are made in this order and destroyed in
  // reverse.
  CAsioHost m_asio{m_jack};
};

// Stores the settings first, opens the window through the same maker the device list uses, then
// reads the controls by their ids to see what the window took from the registry.
TEST_F(DeviceWindows, TheConfigurationWindowShowsAStoredJackDeviceAmongTheSourcesDevices) {
  CDeviceRegistry stored(0);
  ASSERT_TRUE(stored.SetAudioInputDevice("JACK (ASIO)"));  // makes the key, which the name needs
  ASSERT_TRUE(stored.SetAudioOutputDevice("JACK (ASIO)"));
  ASSERT_TRUE(stored.SetUserName("Gate Radio"));
  CWxDeviceWindows windows(nullptr, Sources());
  std::unique_ptr<IDeviceConfigurationDialog> handle = windows.MakeConfigurationDialog(0);
  ASSERT_NE(handle, nullptr);
  handle->Show();
  // The handle shows only the toolkit-free interface, so the real dialog is looked up among the
  // top-level windows.
  CConfigurationDlg* dialog = FindConfigurationWindow();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Orun Device Configuration");
  EXPECT_EQ(dialog->Logic().Device(), 0);

  wxChoice& input = Control<wxChoice>(*dialog, 1021);
  wxChoice& output = Control<wxChoice>(*dialog, 1019);
  EXPECT_EQ(input.GetString(0), "(None)");
  EXPECT_NE(input.FindString("Dialogic Telephone Interface"), wxNOT_FOUND);
  EXPECT_NE(input.FindString("USB Headset Microphone"), wxNOT_FOUND);
  // The render device with the id "default" is left out of the choices, while the cards with ids
  // of their own are offered.
  EXPECT_EQ(output.FindString("Default Output"), wxNOT_FOUND);
  EXPECT_EQ(Control<wxTextCtrl>(*dialog, 1038).GetValue(), "Gate Radio");
  EXPECT_TRUE(Control<wxTextCtrl>(*dialog, 1039).HasFlag(wxTE_PASSWORD));
  // A JACK input: the output follows it and is disabled, and there is no level.
  EXPECT_EQ(input.GetStringSelection(), "JACK (ASIO)");
  EXPECT_EQ(output.GetStringSelection(), "JACK (ASIO)");
  EXPECT_FALSE(output.IsEnabled());
  EXPECT_FALSE(Control<wxWindow>(*dialog, 1061).IsEnabled()) << "no level for a JACK driver";
  test::PumpFor(300);
  test::PhotographWindow(*dialog, "portlink-configuration.png");
  // Dropping the handle ends the window; the pumping after it lets a deferred deletion run before
  // the registry is read again.
  handle.reset();
  test::PumpFor(50);
  EXPECT_EQ(CDeviceRegistry(0).GetAudioInputDevice(1), "JACK (ASIO)") << "opening writes nothing";
}

// Succeeds with an empty list, which stands for a computer without network cards and not for a
// query that failed.
bool NoCards(std::vector<InterfaceAddress>* addresses, int*) {
  addresses->clear();
  return true;
}

// Opens the window twice, first with the computer's own addresses and then with none, since the
// address list is filled when the window is built.
TEST_F(DeviceWindows, TheNetworkSettingsShowWhatIsStoredAndNoLocalAddressWithoutCards) {
  Strings warnings;
  // Collects the warnings instead of showing a message box, which would wait for a user. Both
  // dialogs hold references into this scope and are destroyed within it.
  const auto warn = [&](const std::string& text, const std::string& title) { warnings.push_back(title + ": " + text); };
  {
    auto* dialog = new CSystemConfigDlg(nullptr, warn);
    dialog->Show();
    EXPECT_EQ(dialog->GetTitle(), "Orun Portlink Configuration");
    wxChoice& local = Control<wxChoice>(*dialog, 1034);
    EXPECT_TRUE(local.IsEnabled());
    // The test stores no local address, so the expected one is asked of the registry class; it
    // depends on the computer the test runs on.
    EXPECT_EQ(local.GetStringSelection().utf8_string(), CDeviceRegistry(CDeviceRegistry::kProfileKey).GetClientIPAddress());
    // No port was stored, so this is the default of 1000.
    EXPECT_EQ(Control<wxTextCtrl>(*dialog, 1044).GetValue(), "1000");
    EXPECT_EQ(Control<wxTextCtrl>(*dialog, 1008).GetValue(), "127.0.0.1");
    test::PumpFor(300);
    test::PhotographWindow(*dialog, "portlink-network-settings.png");
    dialog->Destroy();
    test::PumpFor(50);
  }
  EXPECT_EQ(warnings, Strings{}) << "an address is stored";

  // Set only after the first window has gone, so that it alone saw the real cards.
  SetInterfaceAddressSource(NoCards);
  auto* dialog = new CSystemConfigDlg(nullptr, warn);
  EXPECT_FALSE(Control<wxChoice>(*dialog, 1034).IsEnabled());
  dialog->Destroy();
  test::PumpFor(50);
  // The source is not part of the fixture and would stay set for later tests, so it is put back
  // and the addresses are queried once more.
  SetInterfaceAddressSource(nullptr);
  QueryNetworkCardIpAddresses();
}

TEST_F(DeviceWindows, TheStatisticsWindowNamesTheDeviceAndTheAboutBoxThePortlink) {
  CWxDeviceWindows windows(nullptr, Sources());
  std::unique_ptr<IStatisticsDialog> statistics = windows.MakeStatisticsDialog();
  statistics->SetClientName("Gate Radio");
  statistics->Show();
  PanelStatistics figures;
  figures.packetsReceived = 100;
  figures.packetsLost = 1;
  statistics->Refresh(figures);
  // The loss shown is that of the time between two refreshes: 195 - 100 = 95 packets received and
  // 6 - 1 = 5 lost give 5 of 100, so 5.0. Taken over the totals it would be 6 of 201, about 3.0.
  figures.packetsReceived = 195;
  figures.packetsLost = 6;
  statistics->Refresh(figures);
  // The toolkit appends each new top-level window to its list, so the last one is the statistics
  // window just made.
  auto* window = dynamic_cast<CStatisticsDlg*>(wxTopLevelWindows.GetLast()->GetData());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTitle(), "Orun Portlink Statistics - Studio");
  EXPECT_EQ(window->Field(StatisticsControlId::kClientName)->GetValue(), "Gate Radio");
  EXPECT_EQ(window->Field(StatisticsControlId::kReceiveLossSecond)->GetValue(), "5.0");
  test::PumpFor(300);
  test::PhotographWindow(*window, "portlink-statistics.png");
  statistics.reset();

  auto* about = new CAboutDlg(nullptr, MakeAboutBoxTexts("Portlink", "4.3.3-1"), wxNullBitmap);
  about->Show();
  EXPECT_EQ(about->GetTitle(), "About Orun Portlink");
  EXPECT_EQ(about->ProductLine(), "Orun Portlink 4.3.3-1");
  test::PumpFor(300);
  test::PhotographWindow(*about, "portlink-about.png");
  about->Destroy();
  test::PumpFor(50);
}

}  // namespace
}  // namespace orun
