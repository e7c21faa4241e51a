// Portlink's devices against Crossbar's own listener, client handlers and UDP
// audio port in this process, over loopback: two devices of one process log
// in on the shared cores as kind 50, prove their paths and have their
// reports answered, each with its records at its own index of the one
// tables object; a device that logs in with a panel's name is told why not;
// a telephone device's session (CClient) shows its caller on Crossbar,
// answers the first requester and tells Crossbar of the call's end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "client/CClientConfigurationData.h"
#include "client/CUpdateDialogLogic.h"
#include "common/link/CLink.h"
#include "audio/CAsioHost.h"
#include "audio/CAudioGraph.h"
#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "portlink/CClient.h"
#include "portlink/CDeviceAudioPath.h"
#include "portlink/IDeviceAudioPath.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/tests/ScriptedLine.h"
#include "portlink/tests/TestDevice.h"
#include "platform/File.h"
#include "server/app/CApplicationUpdateService.h"
#include "server/audio/CAudioReceiveBufferingThread.h"
#include "server/config/ConfigurationLock.h"
#include "server/link/tests/ClientHandlerTestSupport.h"
#include "server/session/CClientSession.h"
#include "platform/audio/CJackClient.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/JackDaemon.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::WaitFor;

// These are Crossbar's client numbers and not the device numbers of Portlink's registry: device 0
// logs in as client 5, and device 1 as client 6.
constexpr int kRadio = 5;
constexpr int kTelephone = 6;
constexpr int kPanel = 3;

// An audio path that opens the scripted line (or fails as told).
class CFakeAudioPath final : public IDeviceAudioPath {
 public:
  // The line is borrowed and may be null, which makes the path one without a telephone. The caller
  // keeps it alive longer than the path.
  explicit CFakeAudioPath(ITelephoneLine* line) : m_line(line) {}
  int Start(CSessionCore&) override {
    // A failed start leaves the path stopped, so IsStarted() and the returned result agree.
    if (startResult == 0) m_started = true;
    return startResult;
  }
  void Stop() override { m_started = false; }
  bool IsStarted() const override { return m_started; }
  // There is no sound graph behind this path, so the cases that use it check the session alone.
  // Those that look at streams use CDeviceAudioPath.
  CAudioGraph* Graph() override { return nullptr; }
  ITelephoneLine* Line() override { return m_line; }
  // An empty text means that the audio host is there; anything else is the reason shown in the
  // device's row.
  std::string AudioHostProblem() override { return hostProblem; }
  int startResult = 0;
  std::string hostProblem;

 private:
  ITelephoneLine* m_line;
  bool m_started = false;
};

// The device's windows, recording what the device does with them.
struct DeviceWindows final : IStatisticsDialogs, IDeviceConfigurationDialogs {
  // What the dialog is told goes into its owner, so a case can still read it after the device has
  // destroyed the dialog.
  struct Statistics final : IStatisticsDialog {
    explicit Statistics(DeviceWindows& owner) : windows(owner) {}
    void SetClientName(const std::string& text) override { windows.name = text; }
    // The flag is not cleared again when the dialog goes. A closed statistics window must so be
    // seen from the device, through IsStatisticsOpen(), and not from this flag.
    void Show() override { windows.shown = true; }
    bool IsShown() const override { return windows.shown; }
    void Refresh(const PanelStatistics&) override { ++windows.refreshes; }
    DeviceWindows& windows;
  };
  struct Configuration final : IDeviceConfigurationDialog {
    void Show() override {}
    // The configuration counts as shown from the moment it is made, so the second press on the
    // device finds it open and closes it.
    bool IsShown() const override { return true; }
  };
  std::unique_ptr<IStatisticsDialog> MakeStatisticsDialog() override { return std::make_unique<Statistics>(*this); }
  std::unique_ptr<IDeviceConfigurationDialog> MakeConfigurationDialog(int device) override {
    configuredDevice = device;
    return std::make_unique<Configuration>();
  }
  std::string name;
  bool shown = false;
  int refreshes = 0;
  // -1 means that no configuration window was asked for; 0 would not do, as it is a real device
  // number.
  int configuredDevice = -1;
};

class DeviceLinksWithCrossbar : public ::testing::Test {
 protected:
  DeviceLinksWithCrossbar() {
    // Crossbar's side is set up first: the logins with their kinds, then the audio settings, then
    // the two listeners. The labels of the radio and the panel are kept because a later case uses
    // them as the parties that ask for the telephone.
    radioLabel = world.AddLoginClient(kRadio, test::kPortlinkType, "radio5", "device5");
    world.AddLoginClient(kTelephone, test::kPortlinkType, "phone6", "device6");
    panelLabel = world.AddLoginClient(kPanel, test::kPanelType, "desk3", "secret");
    for (int client : {kRadio, kTelephone}) {
      tagAudioSettings& audio = *world.configuration->AudioSettings().Get(client);
      audio.framesPerPacket = 1;
      audio.packetResequencerDepth = 2;
      audio.jitterBufferSizeMs = 60;
    }
    // The two codecs differ on purpose: a record that arrived at the other device's index would
    // show by its 10 or 4.
    world.configuration->AudioSettings().Get(kRadio)->codec = 10;
    world.configuration->AudioSettings().Get(kTelephone)->codec = 4;  // PCMU
    world.configuration->AudioSettings().Get(kTelephone)->encodeSampleRateHz = 8000;
    for (int client : {kRadio, kTelephone}) EXPECT_TRUE(world.Session(client).AllocateAudioBuffers());
    // Port 0 lets the system pick a free one, so runs side by side do not collide. The real number
    // is known once the thread is ready, hence the wait before LocalPort() is read.
    m_audio = std::make_unique<CAudioReceiveBufferingThread>(test::kLoopbackHost, 0, world.sessions, 256);
    // These are EXPECTs because a constructor cannot hold gtest's ASSERT macros, which return from
    // the function.
    EXPECT_TRUE(m_audio->Start());
    EXPECT_TRUE(WaitFor([&] { return m_audio->IsReady(); }));
    // The chosen port goes into the options before the server starts, so no login can be answered
    // with an older value.
    world.configuration->System().Options().primaryServerAudioPort = m_audio->LocalPort();
    m_server = std::make_unique<test::CTestServer>(world);

    EXPECT_TRUE(SetupRegistryProfile(""));
    // The addresses and the server's port go into the profile key, which the devices share; their
    // own keys hold the login and the sound devices. The data port is also one the system picked,
    // so it has to be written after the server is up.
    CDeviceRegistry profile(CDeviceRegistry::kProfileKey);
    EXPECT_TRUE(profile.SetServerIPAddress("127.0.0.1"));
    EXPECT_TRUE(profile.SetClientIPAddress("127.0.0.1"));
    EXPECT_TRUE(profile.SetDataIpPort(m_server->Port()));
  }
  ~DeviceLinksWithCrossbar() override {
    // The audio port first: its thread started the sessions' audio on each
    // path test, and the logouts below stop it.
    m_audio->Stop();
    // The devices go while Crossbar still answers, then whatever links are left are ended, and the
    // server goes last.
    m_devices.clear();
    CLink::ShutdownLinks();
    m_server.reset();
  }

  // The devices are held by pointer, so the reference returned for the first one stays good when
  // the vector grows for the second.
  test::CTestDevice& AddDevice(int number) {
    m_devices.push_back(std::make_unique<test::CTestDevice>(tables, number));
    return *m_devices.back();
  }

  // A device as the device list makes it: its key with the login.
  static void ConfigureDevice(int device, const char* name, const char* password) {
    // The key is created before the values are set. A failed ASSERT ends this helper and not the
    // calling test, whose login then fails in turn.
    CDeviceRegistry key(device);
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.SetUserName(name));
    ASSERT_TRUE(key.SetPassword(password));
  }
  // Device 0 as radio5 on the sound card "Radio Mic" / "Radio Out" of devices;
  // storedOutput: its output device as the key holds it.
  static void ConfigureSoundCardDevice(test::CFakeAudioDevices& devices, const char* storedOutput) {
    // The key and the fake's two lists use the same descriptions, by which the path finds its
    // endpoints. A case that wants a card missing empties the list after this call.
    ConfigureDevice(0, "radio5", "device5");
    CDeviceRegistry key(0);
    ASSERT_TRUE(key.SetAudioInputDevice("Radio Mic"));
    ASSERT_TRUE(key.SetAudioOutputDevice(storedOutput));
    devices.capture = {{"in.radio", "Radio Mic", true}};
    devices.render = {{"out.radio", "Radio Out", true}};
    (void)devices.Endpoint("in.radio");
    (void)devices.Endpoint("out.radio");
  }
  static LoginProgress LogIn(CClient& client) {
    // The login is a first step followed by repeated ContinueLogin() calls, and the caller's
    // thread has to make them. If the time runs out, the last unfinished state is returned and the
    // caller's comparison fails. An offered update also counts as unfinished here.
    LoginProgress progress = client.ConnectAndLogin();
    // The first step may end the login already (its answer came at once).
    if (progress == LoginProgress::LoggedIn || progress == LoginProgress::Failed) return progress;
    WaitFor([&] {
      progress = client.ContinueLogin();
      return progress == LoginProgress::LoggedIn || progress == LoginProgress::Failed;
    });
    return progress;
  }

  test::CTempFolder m_temp;
  test::CClientWorld world;
  std::int16_t panelLabel = 0;
  std::int16_t radioLabel = 0;
  CClientConfigurationData tables;  // one for every device
  // Declared after the world whose sessions it works on, so it is destroyed before them.
  std::unique_ptr<CAudioReceiveBufferingThread> m_audio;
  std::unique_ptr<test::CTestServer> m_server;
  std::vector<std::unique_ptr<test::CTestDevice>> m_devices;
};

TEST_F(DeviceLinksWithCrossbar, TwoDevicesLogInProveTheirPathsAndHaveTheirReportsAnswered) {
  test::CTestDevice& radio = AddDevice(0);
  test::CTestDevice& phone = AddDevice(1);
  // The name decides the number: radio5 becomes client 5 although it is device 0, which the index
  // checks below confirm.
  ASSERT_EQ(radio.LogIn("radio5", "device5"), LoginProgress::LoggedIn) << radio.GetErrorText();
  ASSERT_EQ(phone.LogIn("phone6", "device6"), LoginProgress::LoggedIn) << phone.GetErrorText();

  EXPECT_EQ(radio.GetClientIndex(), kRadio);
  EXPECT_EQ(phone.GetClientIndex(), kTelephone);
  EXPECT_EQ(radio.GetLabelText(), "radio5");
  for (auto [client, device] : {std::pair{kRadio, &radio}, std::pair{kTelephone, &phone}}) {
    SCOPED_TRACE(client);
    EXPECT_TRUE(world.Session(client).IsActive());
    // Crossbar learns where to send from the datagrams that arrive. The port it has noted must be
    // the local port of this device's own socket, or the two devices' paths would have been mixed
    // up.
    EXPECT_EQ(world.Session(client).Audio().Port(), device->AudioSocket().GetLocalPort()) << "the path Crossbar learnt";
    // Crossbar answers each report it stores with its counters.
    EXPECT_TRUE(WaitFor([&] { return device->Read([&] { return device->statusResponses; }) >= 2; }));
  }
  tagAudioSettings audio{};
  // Both devices filled the one tables object, each at its own client number. The returned size
  // tells that a whole record is there.
  ASSERT_EQ(tables.GetAudioSettingsRecord(kRadio, audio), sizeof audio);
  EXPECT_EQ(audio.codec, 10);
  ASSERT_EQ(tables.GetAudioSettingsRecord(kTelephone, audio), sizeof audio);
  EXPECT_EQ(audio.codec, 4);
  EXPECT_EQ(world.Session(kRadio).LoginCount().load(), 1u);
  EXPECT_EQ(world.Session(kTelephone).LoginCount().load(), 1u);
}

TEST_F(DeviceLinksWithCrossbar, APanelsNameIsRefusedWithItsReason) {
  test::CTestDevice& device = AddDevice(0);
  // Name and password are both right for the panel, so it is the kind of the client that Crossbar
  // refuses.
  EXPECT_EQ(device.LogIn("desk3", "secret"), LoginProgress::Failed);
  EXPECT_EQ(device.GetErrorText(), "User name can only be used with a Deskset!");
  EXPECT_EQ(device.GetState(), SessionState::Failed);
  EXPECT_EQ(world.Session(kPanel).LoginCount().load(), 0u);
}

TEST_F(DeviceLinksWithCrossbar, ATelephoneDeviceShowsItsCallerAnswersTheFirstRequesterAndEndsTheCall) {
  ConfigureDevice(1, "phone6", "device6");
  test::CScriptedLine line;
  // The number has to be set before the line rings, since it is what the device passes on to
  // Crossbar as the caller.
  line.callerId = "55551234";
  CFakeAudioPath audio(&line);
  CClient phone(tables, audio, 1, {"portlink"});
  // A new client asks for its row to be drawn before anything has happened to it.
  EXPECT_TRUE(phone.TakeRowRefresh());
  ASSERT_EQ(LogIn(phone), LoginProgress::LoggedIn) << phone.GetErrorText();
  EXPECT_EQ(phone.GetErrorText(), "Connected");
  EXPECT_EQ(phone.GetClientIndex(), kTelephone);
  CClientSession& session = world.Session(kTelephone);

  // Two panels ask for the device: off-hook at the first, on-hook after the
  // last. Crossbar sends notifications from its data-processing pass, under
  // the store's edit lock.
  const auto notify = [&](std::int16_t label, bool on) {
    const CConfigurationEditLock store(*world.configuration);
    session.SendCallNotification(label, on);
  };
  notify(panelLabel, true);
  notify(radioLabel, true);
  // The answer is awaited before anyone withdraws. Otherwise both requests could be gone again
  // before the device had acted on the first.
  ASSERT_TRUE(WaitFor([&] { return line.Read([&] { return line.answers; }) == 1; }));
  notify(panelLabel, false);
  notify(radioLabel, false);
  ASSERT_TRUE(WaitFor([&] { return line.Read([&] { return line.hangUps; }) == 1; }));
  // Two requests gave one answer: the first took the line off-hook, the second found it so. In the
  // same way the panel's withdrawal left one requester, and the radio's was the last.
  EXPECT_EQ(line.Read([&] { return line.answers; }), 1);
  EXPECT_TRUE(phone.TakeRowRefresh());

  // A call rings with a number, is answered and ends: Crossbar shows the
  // caller while it rings and the line's name again from the answer on.
  line.Push(0, 1);
  // The change on the line reaches the session when CheckLinkAndLine() is called. The result goes
  // over the link to Crossbar, so the next check has to wait for it.
  EXPECT_TRUE(phone.CheckLinkAndLine());
  ASSERT_TRUE(WaitFor([&] { return session.IsCallerIdShown(); }));
  // Each pushed pair starts from the state in which the one before ended: 0 to 1 rings, 1 to 3 is
  // the answer, 3 to 4 the end of the call.
  line.Push(1, 3);
  EXPECT_TRUE(phone.CheckLinkAndLine());
  ASSERT_TRUE(WaitFor([&] { return !session.IsCallerIdShown(); }));
  line.Push(3, 4);
  EXPECT_TRUE(phone.CheckLinkAndLine());

  // Every link ends: the device logs out and is due again at once.
  CLink::ShutdownLinks();
  // CheckLinkAndLine() returns true while the link holds, and false is how the owner hears of its
  // loss. It is called again until then because the end of a link is noticed some time after the
  // shutdown.
  ASSERT_TRUE(WaitFor([&] { return !phone.CheckLinkAndLine(); }));
  EXPECT_EQ(phone.GetState(), SessionState::ReconnectPending);
  EXPECT_EQ(phone.GetErrorText(), "Disconnected");
  EXPECT_TRUE(phone.IsReconnectDue());
  EXPECT_FALSE(audio.IsStarted());
}

TEST_F(DeviceLinksWithCrossbar, ADeviceWhoseAudioCannotStartEndsLoggedOut) {
  ConfigureDevice(0, "radio5", "device5");
  CFakeAudioPath audio(nullptr);
  // The host reports no problem but the start fails. The login is therefore made first and taken
  // back afterwards, which is why the state ends as Idle with the client number reset to -1.
  audio.startResult = -1;
  CClient radio(tables, audio, 0, {"portlink"});
  EXPECT_EQ(LogIn(radio), LoginProgress::Failed);
  EXPECT_EQ(radio.GetErrorText(), "ERROR: Could not initialize audio devices");
  EXPECT_EQ(radio.GetState(), SessionState::Idle);
  EXPECT_EQ(radio.GetClientIndex(), -1);
}

TEST_F(DeviceLinksWithCrossbar, ADeviceWaitsForItsAudioHostLoggedOutAndShowsItsLossWhileLoggedIn) {
  ConfigureDevice(0, "radio5", "device5");
  CFakeAudioPath audio(nullptr);
  // Unlike a failed start, a named host problem is found before Crossbar is contacted. The state
  // is then Failed, and the device waits for the host to come back.
  audio.hostProblem = "JACK server 'studio' is not running";
  CClient radio(tables, audio, 0, {"portlink"});
  EXPECT_EQ(LogIn(radio), LoginProgress::Failed);
  EXPECT_EQ(radio.GetErrorText(), "ERROR: JACK server 'studio' is not running");
  EXPECT_EQ(radio.GetState(), SessionState::Failed);
  EXPECT_TRUE(radio.IsWaitingForHost());
  EXPECT_EQ(world.Session(kRadio).LoginCount().load(), 0) << "Crossbar never saw the device";
  // CheckAudioHost() returns true when something changed for the row, so a poll during a lasting
  // problem gives false.
  EXPECT_FALSE(radio.CheckAudioHost()) << "still away: nothing changes";

  // Clearing the text stands for the server coming back. The poll that notices it makes the login
  // due, but the caller still has to carry it out.
  audio.hostProblem.clear();
  EXPECT_TRUE(radio.CheckAudioHost());
  EXPECT_EQ(radio.GetState(), SessionState::ReconnectPending) << "its login is asked for by itself";
  EXPECT_EQ(radio.GetErrorText(), "Connection Pending");
  EXPECT_TRUE(radio.IsReconnectDue());
  ASSERT_EQ(LogIn(radio), LoginProgress::LoggedIn) << radio.GetErrorText();
  EXPECT_FALSE(radio.IsWaitingForHost());

  // With this path a loss during the login changes the row's text and sets the lost mark, while
  // the session stays logged in. The sound card cases that follow end in Failed and log out
  // instead.
  audio.hostProblem = "JACK server 'studio' has stopped";
  EXPECT_TRUE(radio.CheckAudioHost());
  EXPECT_TRUE(radio.IsAudioLost());
  EXPECT_EQ(radio.GetErrorText(), "ERROR: JACK server 'studio' has stopped");
  EXPECT_EQ(radio.GetState(), SessionState::LoggedIn);
  audio.hostProblem.clear();
  EXPECT_TRUE(radio.CheckAudioHost());
  EXPECT_FALSE(radio.IsAudioLost());
  EXPECT_EQ(radio.GetErrorText(), "Connected");
  radio.Logout();
}

TEST_F(DeviceLinksWithCrossbar, ASoundCardDeviceWhoseServerMicrophoneOrSpeakerGoesLogsOutAndComesBackWithIt) {
  struct Case {
    const char* what;
    const char* row;
    // It gets the path besides the devices because two of the cases must wait until a filter of
    // the running graph has noticed the failed stream.
    std::function<void(test::CFakeAudioDevices&, CDeviceAudioPath&)> lose;
    std::function<void(test::CFakeAudioDevices&)> restore;
  };
  const Case cases[] = {
      {"the server stops", "ERROR: PulseAudio server has stopped",
       [](test::CFakeAudioDevices& devices, CDeviceAudioPath&) {
         // Two things are needed for a stopped server: the running connection is lost, and a new
         // attempt is refused with an error until restore sets it back to 0.
         devices.LoseService();
         devices.connectError = -6;
       },
       [](test::CFakeAudioDevices& devices) { devices.connectError = 0; }},
      {"the microphone is pulled out", "ERROR: microphone 'Radio Mic' is not connected",
       [](test::CFakeAudioDevices& devices, CDeviceAudioPath& audio) {
         // Its stream fails as the card goes, and the server lists it no more.
         devices.Endpoint("in.radio")->SetUnplugged(true);
         // The filter must have seen its stream fail before the list is emptied, so the case
         // covers a loss during capture. An ASSERT here leaves the lambda and not the test.
         ASSERT_TRUE(WaitFor([&] { return audio.Graph()->TxFilter()->IsInputLost(); }));
         devices.capture.clear();
       },
       [](test::CFakeAudioDevices& devices) {
         // The endpoint works again before it is listed, so a device that finds it in the list can
         // open it at once.
         devices.Endpoint("in.radio")->SetUnplugged(false);
         devices.capture = {{"in.radio", "Radio Mic", true}};
       }},
      {"the speaker is pulled out", "ERROR: speaker 'Radio Out' is not connected",
       [](test::CFakeAudioDevices& devices, CDeviceAudioPath& audio) {
         // The speaker belongs to the receiving side of the graph, so its loss is read from the
         // RxFilter, where the microphone's came from the TxFilter.
         devices.Endpoint("out.radio")->SetUnplugged(true);
         ASSERT_TRUE(WaitFor([&] { return audio.Graph()->RxFilter()->IsOutputLost(); }));
         devices.render.clear();
       },
       [](test::CFakeAudioDevices& devices) {
         devices.Endpoint("out.radio")->SetUnplugged(false);
         devices.render = {{"out.radio", "Radio Out", true}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh fakes for each case, while Crossbar and the registry stay. The path is declared after
    // the devices and the client after the path, so each is destroyed before what it uses.
    test::CFakeAudioDevices devices;
    ConfigureSoundCardDevice(devices, "Radio Out");
    CDeviceAudioPath audio(tables, devices, 0);
    CClient radio(tables, audio, 0, {"portlink"});
    ASSERT_EQ(LogIn(radio), LoginProgress::LoggedIn) << radio.GetErrorText();
    // Capture starts on its own thread after the login. Without this wait the loss could strike
    // before there was a running stream to lose.
    ASSERT_TRUE(WaitFor([&] { return audio.Graph()->TxFilter()->IsCapturing(); }));
    EXPECT_FALSE(radio.CheckAudioHost()) << "the server and the microphone run: nothing changes";

    c.lose(devices, audio);
    EXPECT_TRUE(radio.CheckAudioHost());
    EXPECT_EQ(radio.GetErrorText(), c.row);
    EXPECT_EQ(radio.GetState(), SessionState::Failed);
    EXPECT_TRUE(radio.IsWaitingForHost());
    EXPECT_FALSE(audio.IsStarted()) << "its dead streams are closed";
    // The client has already left its login, but Crossbar handles the end of it on its own
    // threads, so its count falls to 0 a little later.
    ASSERT_TRUE(WaitFor([&] { return world.Session(kRadio).LoginCount().load() == 0; })) << "logged out of Crossbar";
    EXPECT_FALSE(radio.CheckAudioHost()) << "the loss stays named while it lasts";
    EXPECT_EQ(radio.GetErrorText(), c.row);

    c.restore(devices);
    EXPECT_TRUE(radio.CheckAudioHost());
    EXPECT_EQ(radio.GetState(), SessionState::ReconnectPending) << "its login is asked for by itself";
    ASSERT_EQ(LogIn(radio), LoginProgress::LoggedIn) << radio.GetErrorText();
    EXPECT_EQ(radio.GetErrorText(), "Connected");
    EXPECT_TRUE(audio.IsStarted());
    ASSERT_TRUE(WaitFor([&] { return audio.Graph()->TxFilter()->IsCapturing(); }));
    // The fresh graph must not inherit the loss mark of the one before, or the device would log
    // out again at its first poll.
    EXPECT_FALSE(radio.CheckAudioHost()) << "a loss before this start is no loss of this one";
    radio.Logout();
    // The next case logs in under the same name, so Crossbar has to be done with this login first.
    ASSERT_TRUE(WaitFor([&] { return world.Session(kRadio).LoginCount().load() == 0; }));
  }
}

TEST_F(DeviceLinksWithCrossbar, ASoundCardDeviceWaitsLoggedOutForItsUnpluggedCardAndComesBackWithIt) {
  struct Case {
    const char* what;
    bool microphone;  // which is unplugged: the microphone, else the speaker
    const char* row;
  };
  const Case cases[] = {
      {"the microphone", true, "ERROR: microphone 'Radio Mic' is not connected"},
      {"the speaker", false, "ERROR: speaker 'Radio Out' is not connected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::CFakeAudioDevices devices;
    // Written anew in each round because a successful start stores the output's name without the
    // prefix. The prefix must not keep the speaker from being found, and the row names it without
    // the prefix too.
    ConfigureSoundCardDevice(devices, "DirectSound: Radio Out");
    // A reference into the fake, so clearing it unplugs the card and assigning the copy plugs it
    // in again.
    std::vector<AudioDeviceInfo>& list = c.microphone ? devices.capture : devices.render;
    const std::vector<AudioDeviceInfo> plugged = list;
    list.clear();
    CDeviceAudioPath audio(tables, devices, 0);
    CClient radio(tables, audio, 0, {"portlink"});
    EXPECT_EQ(LogIn(radio), LoginProgress::Failed);
    EXPECT_EQ(radio.GetErrorText(), c.row);
    EXPECT_TRUE(radio.IsWaitingForHost());
    EXPECT_EQ(world.Session(kRadio).LoginCount().load(), 0) << "Crossbar never saw the device";
    EXPECT_FALSE(radio.CheckAudioHost()) << "still unplugged: nothing changes";
    EXPECT_EQ(CDeviceRegistry(0).GetAudioInputDevice(1), "Radio Mic") << "the stored devices stay";
    // The prefix is still there: the name is written back by a start that succeeds, and this one
    // did not get that far.
    EXPECT_EQ(CDeviceRegistry(0).GetAudioOutputDevice(1), "DirectSound: Radio Out");

    list = plugged;
    EXPECT_TRUE(radio.CheckAudioHost());
    EXPECT_EQ(radio.GetState(), SessionState::ReconnectPending) << "its login is asked for by itself";
    ASSERT_EQ(LogIn(radio), LoginProgress::LoggedIn) << radio.GetErrorText();
    EXPECT_EQ(radio.GetErrorText(), "Connected");
    radio.Logout();
    ASSERT_TRUE(WaitFor([&] { return world.Session(kRadio).LoginCount().load() == 0; }));
  }
}

TEST_F(DeviceLinksWithCrossbar, ADeviceWhoseStoredNameIsTooLongIsNotLoggedIn) {
  ConfigureDevice(0, "studio-radio-number-1", "device5");
  CFakeAudioPath audio(nullptr);
  CClient radio(tables, audio, 0, {"portlink"});
  // The first step is called directly because it must already refuse. The name has 21 characters,
  // and it is neither sent in a shortened form nor cut in the key.
  EXPECT_EQ(radio.ConnectAndLogin(), LoginProgress::Failed);
  EXPECT_EQ(radio.GetErrorText(), CDeviceRegistry::kLongUserNameText);
  EXPECT_EQ(CDeviceRegistry(0).GetStoredUserName(), "studio-radio-number-1");
}

TEST_F(DeviceLinksWithCrossbar, ASoundCardDeviceStartsItsAudioOnceLoggedInAndStopsItAtLogout) {
  test::CFakeAudioDevices devices;
  ConfigureSoundCardDevice(devices, "DirectSound: Radio Out");
  CDeviceAudioPath audio(tables, devices, 0);
  CClient radio(tables, audio, 0, {"portlink"});
  ASSERT_EQ(LogIn(radio), LoginProgress::LoggedIn) << radio.GetErrorText();
  EXPECT_EQ(radio.GetErrorText(), "Connected");
  ASSERT_TRUE(audio.IsStarted());
  // Kept to show that a second Start() leaves the running graph in place. After RestartAudio() the
  // graph is fetched from the path again, since a restart may have made another one.
  CAudioGraph* graph = audio.Graph();
  ASSERT_NE(graph, nullptr);
  EXPECT_TRUE(graph->IsCaptureStarted());
  EXPECT_TRUE(graph->IsPlaybackRunning());
  EXPECT_TRUE(graph->IsOutputDeviceFound());
  EXPECT_EQ(graph->GetAudioOption(), 50) << "no capture buffer size configured";
  EXPECT_EQ(CDeviceRegistry(0).GetAudioOutputDevice(1), "Radio Out") << "written back without the prefix";
  // A sound card path has no telephone line, and callers tell the two kinds apart by this null.
  EXPECT_EQ(audio.Line(), nullptr);

  EXPECT_EQ(audio.Start(radio), 0) << "a second start only warns";
  EXPECT_EQ(audio.Graph(), graph);
  radio.RestartAudio();
  ASSERT_TRUE(audio.IsStarted());
  EXPECT_TRUE(audio.Graph()->IsCaptureStarted());
  // Settings the path cannot run on (PCMU at 16 kHz) stop it; the next
  // usable ones start it again without a new login.
  tagAudioSettings kept{};
  // The record size is above 0 when the login has delivered the settings. They are kept whole so
  // that the way back below restores exactly what Crossbar sent.
  ASSERT_GT(tables.GetAudioSettingsRecord(radio.GetClientIndex(), kept), 0u);
  tagAudioSettings unusable = kept;
  // Both fields are changed together, as it is the pair that cannot be used: codec 4 at 8000 Hz is
  // what the telephone is configured with.
  unusable.codec = 4;
  unusable.encodeSampleRateHz = 16000;
  ASSERT_TRUE(tables.SetAudioSettings(radio.GetClientIndex(), &unusable, sizeof unusable));
  const std::string failedText = std::string(CClient::kAudioFailedText) + ": ";
  radio.RestartAudio();
  EXPECT_FALSE(audio.IsStarted());
  // rfind() from position 0 matches at the very start or not at all, so this checks how the text
  // begins and leaves the reason after the colon open.
  EXPECT_EQ(radio.GetErrorText().rfind(failedText, 0), 0u) << radio.GetErrorText();
  EXPECT_GT(radio.GetErrorText().size(), failedText.size()) << "the reason is shown";
  // A restart from the stopped state has to try again and name the failure again, without taking
  // the stopped path for a success.
  radio.RestartAudio();
  EXPECT_FALSE(audio.IsStarted());
  EXPECT_EQ(radio.GetErrorText().rfind(failedText, 0), 0u) << radio.GetErrorText();
  ASSERT_TRUE(tables.SetAudioSettings(radio.GetClientIndex(), &kept, sizeof kept));
  radio.RestartAudio();
  ASSERT_TRUE(audio.IsStarted());
  EXPECT_EQ(radio.GetErrorText(), "Connected");
  EXPECT_TRUE(audio.Graph()->IsCaptureStarted());
  EXPECT_EQ(radio.GetState(), SessionState::LoggedIn);

  // Its windows: statistics fed while shown; closing the configuration
  // restarts the audio and refreshes the row.
  DeviceWindows windows;
  // One object serves as the maker of both kinds of windows, so a single place records what the
  // device asks for.
  radio.SetDialogs(&windows, &windows);
  radio.ShowStatistics();
  EXPECT_EQ(windows.name, "radio5");
  radio.UpdateStatistics();
  EXPECT_EQ(windows.refreshes, 1);
  radio.ShowConfiguration();
  EXPECT_EQ(windows.configuredDevice, 0);
  (void)radio.TakeRowRefresh();
  // The flag was taken just before, so the refresh seen below comes from closing the window.
  // Closing is also the point at which the audio restarts with whatever was changed.
  radio.ShowConfiguration();  // the second press closes it
  EXPECT_FALSE(radio.IsConfigurationOpen());
  EXPECT_TRUE(radio.TakeRowRefresh());
  ASSERT_TRUE(audio.IsStarted());
  EXPECT_TRUE(audio.Graph()->IsCaptureStarted()) << "running again after the restart";

  radio.Logout();
  // The logout has closed the statistics window itself; nobody pressed anything for it.
  EXPECT_FALSE(radio.IsStatisticsOpen());
  EXPECT_FALSE(audio.IsStarted());
  EXPECT_EQ(audio.Graph(), nullptr);
  audio.Stop();  // a second stop only warns
  EXPECT_EQ(radio.GetState(), SessionState::Idle);
}

TEST_F(DeviceLinksWithCrossbar, ATelephoneDeviceWhoseConnectorNamesNoLineEndsLoggedOutWithNothingLeft) {
  ConfigureDevice(1, "phone6", "device6");
  {
    CDeviceRegistry key(1);
    // The telephone is chosen by the stored device name and its line by the connector. The key
    // object lives in its own block, so it is gone before the path reads the same key.
    ASSERT_TRUE(key.SetAudioInputDevice(CDeviceAudioPath::kTelephoneInterface));
    ASSERT_TRUE(key.SetAudioInputConnector("Line 9"));
  }
  test::CFakeAudioDevices devices;
  CDeviceAudioPath audio(tables, devices, 1);
  CClient phone(tables, audio, 1, {"portlink"});
  // Without a voice board the device does not even reach Crossbar, and says why.
  EXPECT_EQ(LogIn(phone), LoginProgress::Failed);
  EXPECT_EQ(phone.GetErrorText().rfind("ERROR: no voice board", 0), 0u) << phone.GetErrorText();
  EXPECT_EQ(phone.GetState(), SessionState::Failed);
  EXPECT_EQ(world.Session(kTelephone).LoginCount().load(), 0);
  EXPECT_FALSE(audio.IsStarted());
  EXPECT_EQ(audio.Graph(), nullptr) << "the failed start undid its graph";
  // The key names the telephone interface, but no line was opened, so the device does not count as
  // a telephone.
  EXPECT_FALSE(phone.IsTelephone());
}

// The operator at a device's update dialog: answers No and counts the questions.
struct CDecliningOperator final : IUpdateDialogView {
  // The comma operator counts the question first and then returns false, which is the answer No.
  bool AskDownload() override { return ++asked, false; }
  bool AskLaunch() override { return ++asked, false; }
  void StartProgress(std::uint32_t) override {}
  void StepProgress() override {}
  void ShowCurrentFile(const std::string&) override {}
  void End(UpdateDialogResult) override {}
  int asked = 0;
};

TEST_F(DeviceLinksWithCrossbar, AnUpdateDeclinedForOneDeviceIsNotAskedForAnyOtherInTheRun) {
  const std::string folder = m_temp / "updates";
  ASSERT_TRUE(CreateFolders(folder + "/pkg"));
  // The update's one file, named again in the description below. Both have to exist before the
  // description is read.
  ASSERT_TRUE(WriteFileAtomic(folder + "/pkg/data.bin", std::string(5000, 'u')));
  ASSERT_TRUE(WriteFileAtomic(folder + "/ApplicationUpdate.txt",
                             "[PORTLINK]\r\nENABLE = YES\r\nPROMPT = YES\r\nDESCRIPTION = \"Portlink 4.4\"\r\n"
                             "DIRECTORY = \"pkg\"\r\nVERSION = 0x40000000-0x4FFFFF00\r\nBUILD_VERSION = 0x44000100\r\n"
                             "FILE = \"data.bin\" 0\r\n[EOF]\r\n"));
  CApplicationUpdateService updates;
  updates.SetUpdateFile(folder, folder + "/ApplicationUpdate.txt");
  ASSERT_EQ(updates.ReadApplicationUpdateFile(), 0);
  // The service is known to the whole process through a pointer to this local object, so the
  // pointer is set back to null at the end of the case.
  SetApplicationUpdateService(&updates);
  // A refusal is remembered for the whole run and not for one device. Another case in this process
  // could have left one behind, and then the first device would not be asked either.
  CUpdateDialogLogic::ForgetDeclinedForTests();
  ConfigureDevice(0, "radio5", "device5");
  ConfigureDevice(1, "phone6", "device6");
  CFakeAudioPath radioAudio(nullptr);
  CFakeAudioPath phoneAudio(nullptr);
  CClient radio(tables, radioAudio, 0, {"portlink"});
  CClient phone(tables, phoneAudio, 1, {"portlink"});
  CDecliningOperator person;
  for (CClient* device : {&radio, &phone}) {
    LoginProgress progress = device->ConnectAndLogin();
    // The value is assigned inside the condition, so the login moves on with each try and stops at
    // the offer instead of running past it.
    ASSERT_TRUE(WaitFor([&] { return (progress = device->ContinueLogin()) == LoginProgress::UpdateOffered; }));
    // The device list runs the update dialog on the offer, as its window would.
    CUpdateDialogLogic dialog(person);
    dialog.SetHandler(&device->UpdateDownload());
    dialog.Start();
    ASSERT_TRUE(WaitFor([&] {
      // The dialog has no timer of its own here, so the waiting loop drives it, and it gets no
      // further tick once it has ended.
      if (!dialog.HasEnded()) dialog.Tick();
      return dialog.HasEnded();
    }));
    // Both devices end with Cancel: the first because the operator said No, the second from the
    // remembered refusal without a question.
    EXPECT_EQ(dialog.Result(), UpdateDialogResult::Cancel);
    // Declining does not end the login. The device is told the result and goes on from the offer
    // to LoggedIn with the version it has.
    progress = device->UpdateDialogEnded(UpdateDialogResult::Cancel);
    ASSERT_TRUE(WaitFor([&] { return (progress = device->ContinueLogin()) == LoginProgress::LoggedIn; }))
        << device->GetErrorText();
  }
  EXPECT_EQ(person.asked, 1) << "the second device's offer was asked about again";
  SetApplicationUpdateService(nullptr);
}

// A JACK server started before Crossbar's threads (its daemon is forked).
struct JackServer {
  // The fork must come before other threads exist, because a forked child gets only the thread
  // that called fork, and a lock held by any other would stay locked in it.
  test::CJackDaemon daemon{48000, 1024};
};
// Base classes are constructed in the order written, so the daemon is running before the fixture
// starts Crossbar's threads, and it is stopped after they have ended.
class JackDeviceWithCrossbar : private JackServer, public DeviceLinksWithCrossbar {
 protected:
  const std::string& ServerName() const { return daemon.Name(); }
};

TEST_F(JackDeviceWithCrossbar, RunsTheDriverWhileLoggedInAndAnUnknownConnectorUnloadsIt) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "libjack's thread cancellation deadlocks ThreadSanitizer";
#endif
  CJackClient client;
  CAsioHost host(client, ServerName());
  ASSERT_TRUE(host.CreateDriverList());
  ConfigureDevice(0, "radio5", "device5");
  ASSERT_TRUE(CDeviceRegistry(0).SetAudioInputDevice("JACK (ASIO)"));
  ASSERT_TRUE(CDeviceRegistry(0).SetAudioOutputConnector("system:playback_1"));
  test::CFakeAudioDevices devices;
  // One path and one host serve both rounds. The good connector comes second, so its login also
  // shows that the failed start left the two usable.
  CDeviceAudioPath audio(tables, devices, 0, &host);

  for (const char* connector : {"system:capture_9", "system:capture_1"}) {
    SCOPED_TRACE(connector);
    ASSERT_TRUE(CDeviceRegistry(0).SetAudioInputConnector(connector));
    CClient radio(tables, audio, 0, {"portlink"});
    // Compared as a std::string because two plain character pointers would be compared by address.
    if (std::string(connector) == "system:capture_9") {
      EXPECT_EQ(LogIn(radio), LoginProgress::Failed);
      // The failure comes after the driver was loaded, since its ports have to be known to miss
      // one. The load must therefore be undone, or the count would stay at 1.
      EXPECT_EQ(radio.GetErrorText(), "ERROR: Could not initialize audio devices: no JACK input port 'system:capture_9'");
      EXPECT_EQ(host.LoadCount(), 0) << "the driver is unloaded again";
      continue;
    }
    ASSERT_EQ(LogIn(radio), LoginProgress::LoggedIn) << radio.GetErrorText();
    EXPECT_TRUE(host.IsStarted());
    // One start for one device. The logout takes it back and unloads the driver, so both end where
    // the round began.
    EXPECT_EQ(host.StartCount(), 1);
    // The capture runs too: what the host writes into the ring is taken.
    ASSERT_TRUE(WaitFor([&] { return audio.Graph()->TxFilter()->IsCapturing(); }));
    // A disabled ring would drop what the driver delivers, and the device would look started while
    // it sent no sound.
    EXPECT_FALSE(audio.Graph()->TxFilter()->GetCaptureRingBuffer()->IsInputDisabled());
    radio.Logout();
    EXPECT_FALSE(host.IsStarted());
    EXPECT_EQ(host.LoadCount(), 0);
  }
}

}  // namespace
}  // namespace orun
