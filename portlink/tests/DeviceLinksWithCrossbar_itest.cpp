// Portlink's devices against Crossbar's own listener, client handlers and UDP
// audio port in this process, over loopback: two devices of one process log
// in on the shared cores as kind 50, prove their paths and have their
// reports answered, each with its records at its own index of the one
// tables object; a device that logs in with a panel's name is told why not.
#include <gtest/gtest.h>

#include <memory>

#include "client/CClientConfigurationData.h"
#include "common/link/CLink.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/tests/TestDevice.h"
#include "server/audio/CAudioReceiveBufferingThread.h"
#include "server/link/tests/ClientHandlerTestSupport.h"
#include "server/session/CClientSession.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::WaitFor;

constexpr int kRadio = 5;
constexpr int kTelephone = 6;
constexpr int kPanel = 3;

class DeviceLinksWithCrossbar : public ::testing::Test {
 protected:
  DeviceLinksWithCrossbar() {
    world.AddLoginClient(kRadio, test::kPortlinkType, "radio5", "device5");
    world.AddLoginClient(kTelephone, test::kPortlinkType, "phone6", "device6");
    world.AddLoginClient(kPanel, test::kPanelType, "desk3", "secret");
    world.configuration->AudioSettings().Get(kRadio)->codec = 10;
    world.configuration->AudioSettings().Get(kTelephone)->codec = 4;
    for (int client : {kRadio, kTelephone}) EXPECT_TRUE(world.Session(client).AllocateAudioBuffers());
    m_audio = std::make_unique<CAudioReceiveBufferingThread>(test::kLoopbackHost, 0, world.sessions, 256);
    EXPECT_TRUE(m_audio->Start());
    EXPECT_TRUE(WaitFor([&] { return m_audio->IsReady(); }));
    world.configuration->System().Options().primaryServerAudioPort = m_audio->LocalPort();
    m_server = std::make_unique<test::CTestServer>(world);

    EXPECT_TRUE(SetupRegistryProfile(""));
    CDeviceRegistry profile(CDeviceRegistry::kProfileKey);
    EXPECT_TRUE(profile.SetServerIPAddress("127.0.0.1"));
    EXPECT_TRUE(profile.SetClientIPAddress("127.0.0.1"));
    EXPECT_TRUE(profile.SetDataIpPort(m_server->Port()));
  }
  ~DeviceLinksWithCrossbar() override {
    // The audio port first: its thread started the sessions' audio on each
    // path test, and the logouts below stop it.
    m_audio->Stop();
    m_devices.clear();
    CLink::ShutdownLinks();
    m_server.reset();
  }

  test::CTestDevice& AddDevice(int number) {
    m_devices.push_back(std::make_unique<test::CTestDevice>(tables, number));
    return *m_devices.back();
  }

  test::CTempFolder m_temp;
  test::CClientWorld world;
  CClientConfigurationData tables;  // one for every device
  std::unique_ptr<CAudioReceiveBufferingThread> m_audio;
  std::unique_ptr<test::CTestServer> m_server;
  std::vector<std::unique_ptr<test::CTestDevice>> m_devices;
};

TEST_F(DeviceLinksWithCrossbar, TwoDevicesLogInProveTheirPathsAndHaveTheirReportsAnswered) {
  test::CTestDevice& radio = AddDevice(0);
  test::CTestDevice& phone = AddDevice(1);
  ASSERT_EQ(radio.LogIn("radio5", "device5"), LoginProgress::LoggedIn) << radio.GetErrorText();
  ASSERT_EQ(phone.LogIn("phone6", "device6"), LoginProgress::LoggedIn) << phone.GetErrorText();

  EXPECT_EQ(radio.GetClientIndex(), kRadio);
  EXPECT_EQ(phone.GetClientIndex(), kTelephone);
  EXPECT_EQ(radio.GetLabelText(), "radio5");
  for (auto [client, device] : {std::pair{kRadio, &radio}, std::pair{kTelephone, &phone}}) {
    SCOPED_TRACE(client);
    EXPECT_TRUE(world.Session(client).IsActive());
    EXPECT_EQ(world.Session(client).Audio().Port(), device->AudioSocket().GetLocalPort()) << "the path Crossbar learnt";
    // Crossbar answers each report it stores with its counters.
    EXPECT_TRUE(WaitFor([&] { return device->Read([&] { return device->statusResponses; }) >= 2; }));
  }
  tagAudioSettings audio{};
  ASSERT_EQ(tables.GetAudioSettingsRecord(kRadio, audio), sizeof audio);
  EXPECT_EQ(audio.codec, 10);
  ASSERT_EQ(tables.GetAudioSettingsRecord(kTelephone, audio), sizeof audio);
  EXPECT_EQ(audio.codec, 4);
  EXPECT_EQ(world.Session(kRadio).LoginCount().load(), 1u);
  EXPECT_EQ(world.Session(kTelephone).LoginCount().load(), 1u);
}

TEST_F(DeviceLinksWithCrossbar, APanelsNameIsRefusedWithItsReason) {
  test::CTestDevice& device = AddDevice(0);
  EXPECT_EQ(device.LogIn("desk3", "secret"), LoginProgress::Failed);
  EXPECT_EQ(device.GetErrorText(), "User name can only be used with a Deskset!");
  EXPECT_EQ(device.GetState(), SessionState::Failed);
  EXPECT_EQ(world.Session(kPanel).LoginCount().load(), 0u);
}

}  // namespace
}  // namespace orun
