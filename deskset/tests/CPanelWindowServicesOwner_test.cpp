/*
 * Checks that one owner object can make the services of a main panel window from a set of source
 * pointers, and that a dialog logic running on those services behaves as a whole. The rig builds
 * the owner from the sources, links the window back to it, and only then hands its services to the
 * logic. Commands, hot key strokes and timer ticks go in at one end, and key states, session
 * requests and recorded calls are read at the other. Sources left out have to give missing
 * services and no failures.
 */
#include "deskset/CPanelWindowServicesOwner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/CProfileSettings.h"
#include "deskset/CDesksetDlgLogic.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/IAudioKeySession.h"
#include "deskset/IConfigurationDialogRunner.h"
#include "deskset/IOptionsDialogRunner.h"
#include "deskset/SkinKeyTypes.h"
#include "deskset/tests/FakeDesksetDlgView.h"
#include "deskset/tests/FakePanelWindowSession.h"
#include "deskset/tests/FakeUiTimers.h"
#include "deskset/tests/PanelKeyLayout.h"
#include "deskset/tests/SelectorFixture.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;
using namespace test::panel_keys;

// The window as its services see it: its edit mode and function keys come
// back from the services, as CDesksetDlg's do.
class COwnerWindow final : public ISelectorWindow {
 public:
  explicit COwnerWindow(ISkinKeyWindow& host) : m_host(host) {}
  // Reads through a pointer that stays null until the rig has built the owner, so the owner's
  // constructor must not ask the window for its mode.
  int Mode() const override { return owner->Mode(); }
  bool IsCompanion() const override { return false; }
  bool HasCompanion() const override { return false; }
  bool CreateCompanion() override { return false; }
  void DestroyCompanion() override {}
  void ShowErrorMessage(const std::string& text) override { messages.push_back(text); }
  void RefreshFunctionKeys() override { (void)owner->RefreshFunctionKeys(); }
  void ShowVoiceActivity() override {}
  // Posts land in the queue of the fake view, which the rig's Pump delivers to the logic; nothing
  // is handled inside this call.
  void PostCommand(std::uint32_t id, std::uint32_t parameter) override { m_host.PostCommand(id, parameter); }

  // Set after construction because the two objects need each other: the owner takes the window by
  // reference, and the window asks the owner for its mode and function keys.
  CPanelWindowServicesOwner* owner = nullptr;
  Strings messages;

 private:
  ISkinKeyWindow& m_host;
};

struct CCountingGeoKey final : IGeoMappingKey {
  void Activate() override { ++presses; }
  int presses = 0;
};

// A main panel window's logic on the services its owner makes.
struct OwnedServicesRig {
  // With withSources false the sources keep their defaults. The function in more runs after the
  // basic sources are filled in, so it can add to them or replace them before the owner sees them.
  explicit OwnedServicesRig(bool withSources = true,
                            const std::function<void(PanelServiceSources&)>& more = {}) {
    SetProcessClock(&clock);
    test::StoreLabel(tables, 10000, 0, 0, 0, 0, 10, "Alice");
    test::StoreLabel(tables, 10001, 0, 0, 0, 1, 10, "Bob");
    for (int client : {0, 1}) session.sets.SetBit(PanelBitSet::ClientConnectionState, client);
    PanelServiceSources sources;
    // Filled by position, so the order of these five has to match the order of the struct's
    // members; the optional ones after them keep their defaults.
    if (withSources) sources = {&session, &audio, &tables, &hook, &clock};
    // Calling an empty std::function throws, hence the test for one.
    if (more) more(sources);
    owner = std::make_unique<CPanelWindowServicesOwner>(sources, PanelServiceWindow{keys, window, view, {}});
    window.owner = owner.get();
    logic = std::make_unique<CDesksetDlgLogic>(
        DesksetDlgParts{view, keys, windowSession, profile, timers, nullptr, owner->Services()}, DesksetDlgOptions{});
  }
  ~OwnedServicesRig() { SetProcessClock(nullptr); }

  void Pump() { view.DeliverPosts(*logic); }

  CManualClock clock;
  test::CTempFolder temp;
  std::vector<std::string> log;
  test::CFakeDesksetDlgView view{&log};
  CPanelKeyView keys{view};
  test::CFakePanelWindowSession windowSession{&log};
  CProfileSettings profile;
  test::CFakeUiTimers timers;
  test::CRecordingSelectorSession session;
  test::CFakeAudioSwitch audio;
  CClientConfigurationData tables;
  test::CFakeKeyGrabber grabber;
  CHotKeyHook hook{grabber};
  COwnerWindow window{view};
  // Declared after the sources and the window it refers to and before the logic that uses its
  // services, so destruction runs in the order logic, owner, sources.
  std::unique_ptr<CPanelWindowServicesOwner> owner;
  std::unique_ptr<CDesksetDlgLogic> logic;
};

TEST(PanelWindowServicesOwner, TheWindowsSelectorsHotKeysAndFunctionKeysComeFromItsSources) {
  OwnedServicesRig rig;
  // Has to stand before OnInitDialog, since the key's visibility is checked right after the dialog
  // opens, with no refresh in between.
  rig.session.serverVersion = CSoftwareVersion(3, 9, 0, 0).GetPacked();  // offers the reveal key (17)
  test::StoreEntries(rig.tables, {{10001, 3, 0, 0x274}});  // Bob, split key, Ctrl+F5
  ASSERT_TRUE(rig.owner->HasSelectors());
  ASSERT_TRUE(rig.logic->OnInitDialog());
  EXPECT_EQ(rig.keys.Key(kFirstSelectorKey).Legend(0), "       Bob       ");
  EXPECT_FALSE(rig.keys.Key(17).IsHidden()) << "the function keys follow the session's server";
  // The stored 0x274 comes apart into key code 0x74 and the Ctrl modifier.
  ASSERT_EQ(rig.grabber.grabs, (std::vector<test::CFakeKeyGrabber::Grabbed>{{0x74, {.ctrl = true}}}));

  // A short stroke latches the talk (through the session's audio switch),
  // the next one ends it.
  for (const char* request : {"5000 11 27 00 00", "5001 11 27 00 00"}) {
    rig.grabber.listener->OnGrabbedKey(0x74, true, {.ctrl = true});
    rig.grabber.listener->OnGrabbedKey(0x74, true, {.ctrl = true});
    rig.grabber.listener->OnGrabbedKey(0x74, false, {});
    rig.Pump();
    EXPECT_EQ(rig.session.TakeRequests(), (Strings{request}));
  }
  // The list is not cleared between the two strokes, so it holds the calls of both: the first pair
  // from the latch, the second from its end.
  EXPECT_EQ(rig.audio.calls, (Strings{"stream on", "dim on", "stream off", "dim off"}));

  rig.logic->OnDestroy();
  EXPECT_EQ(rig.grabber.listener, nullptr) << "the main window removes the hook";
}

TEST(PanelWindowServicesOwner, TheBlinkTimerMovesBlinksOnByTheClocksTime) {
  OwnedServicesRig rig;
  test::StoreEntries(rig.tables, {{10001, 1}});
  ASSERT_TRUE(rig.logic->OnInitDialog());
  // On for 500 ms and off for 500 ms, a cycle of 1000 ms that starts at the clock's present time.
  rig.owner->Blinker().Blink(0, {500, 500});
  std::string phases;
  // A busy loop's timer comes late: the key moves on by the time gone, not
  // by the timer's period.
  for (std::uint64_t stepMs : {50, 50, 450, 50, 500}) {
    rig.clock.AdvanceMs(stepMs);
    // The timer always gets the same 50 ms, whatever the clock did. Counted in timer periods the
    // five steps would make only 250 ms, and the key would stay on throughout.
    rig.timers.Advance(50);
    phases += rig.keys.Key(kFirstSelectorKey).BlinkPhase() ? '#' : '.';
  }
  // The clock stands at 50, 100, 550, 600 and 1100 ms after the start. The first two fall in the
  // on phase, the next two in the off phase, and 1100 is 100 ms into the second cycle, so on
  // again.
  EXPECT_EQ(phases, "##..#");
}

TEST(PanelWindowServicesOwner, TheMainWindowsVideoPlaysItsSourcesListensAndItsGeoKeyReachesThePage) {
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded);
    test::CFakeVideoService video;
    CCountingGeoKey geoKey;
    // The fakes are declared before the rig, so they outlive the owner that holds pointers to
    // them.
    OwnedServicesRig rig(true, [&](PanelServiceSources& sources) {
      sources.video = &video;
      sources.geoMapping = &geoKey;
    });
    // Set after the owner is built but before the dialog opens, so the owner must not settle at
    // construction whether video is there.
    video.loaded = loaded;
    // The label belongs to client 7, the number the video calls below carry. That client is also
    // marked as connected.
    test::StoreLabel(rig.tables, 10002, 0, 0, 0, 7, 150, "Camera");
    rig.session.sets.SetBit(PanelBitSet::ClientConnectionState, 7);
    test::StoreEntries(rig.tables, {{10002, 2}});  // a listen key
    ASSERT_TRUE(rig.logic->OnInitDialog());
    EXPECT_EQ(rig.keys.Key(kFirstSelectorKey).IsHidden(), !loaded) << "without video the source's key stays hidden";
    rig.logic->OnCommand(panel::kGeoMapping, 0);
    EXPECT_EQ(geoKey.presses, 1);
    if (!loaded) continue;
    rig.logic->OnCommand(panel::kSelectorKey, 0 | 1u << 16);
    rig.logic->OnCommand(panel::kSelectorKey, 0);
    // Each command toggles the listen, whether its high word is 1 or 0. This third one leaves the
    // video playing, so the window closes with a source still to be released.
    rig.logic->OnCommand(panel::kSelectorKey, 0 | 1u << 16);
    rig.logic->OnDestroy();
    EXPECT_EQ(video.calls, (Strings{"start 7", "stop 7", "start 7", "release all"}));
    EXPECT_TRUE(rig.session.requests.empty()) << "a video source's listen asks the server for no audio";
  }
}

// Reports no capture devices and a usable output. The speaker connection is its only state, enough
// to see whether the speaker key got through.
class CNoAudioKeySession final : public IAudioKeySession {
 public:
  bool BothCaptureDevicesFound() const override { return false; }
  bool IsSpeakerphoneSelected() const override { return false; }
  void SelectSpeakerphone(bool) override {}
  bool IsOutputUsable() const override { return true; }
  bool IsSpeakerConnected() const override { return connected; }
  void ConnectSpeaker() override { connected = true; }
  void DisconnectSpeaker() override { connected = false; }
  void RestartAudio() override {}
  bool connected = false;
};

class COptionsRunner final : public IOptionsDialogRunner, public IConfigurationDialogRunner {
 public:
  // Acts as a user who changes one option: the change is in the tables before the call returns. It
  // goes to slot 0 whatever argument comes in.
  void RunOptionsDialog(std::int16_t) override { tables->SetDisplayOption(0, CClientConfigurationData::DisplayOption::HideSelectorLegends, true); }
  bool RunConfigurationDialog() override { return true; }
  CClientConfigurationData* tables = nullptr;
};

TEST(PanelWindowServicesOwner, NotificationsAudioKeysAndDialogKeysJoinTheMainWindowsServices) {
  CNoAudioKeySession audioKeySession;
  COptionsRunner dialogs;
  OwnedServicesRig rig(true, [&](PanelServiceSources& sources) {
    sources.audioKeySession = &audioKeySession;
    sources.configurationDialog = &dialogs;
    sources.optionsDialog = &dialogs;
  });
  // The tables live inside the rig, which itself needs the runner as a source, so the pointer can
  // be set only now, and must be before the options key is pressed.
  dialogs.tables = &rig.tables;
  tagClientOptions slot{};
  // Gives slot 0 a zeroed options record, the one the options runner changes later.
  rig.tables.SetClientOptions(0, &slot, sizeof slot);
  test::StoreEntries(rig.tables, {{10001, 1}});
  ASSERT_NE(rig.owner->Notifications(), nullptr);
  ASSERT_TRUE(rig.logic->OnInitDialog());
  rig.Pump();
  // A call notification blinks through the blinker the window's timer ticks.
  rig.logic->OnCommand(panel::kCallNotificationOn, 10001);
  std::string phases;
  for (int i = 0; i < 6; ++i) {
    rig.clock.AdvanceMs(50);
    rig.timers.Advance(50);
    phases += rig.keys.Key(kFirstSelectorKey).BlinkPhase() ? '#' : '.';
  }
  // The six samples are taken at 50 to 300 ms. The key is on up to 200 ms and off from 250 ms, so
  // the notification's first phase ends between those two.
  EXPECT_EQ(phases, "####..");
  // Voice activity, shown again after the key's highlight went.
  rig.logic->OnCommand(panel::kVoiceActivity, 10001 | 1u << 16);
  // Takes the highlight away behind the back of the notifications, which have to remember the
  // voice activity of label 10001 to show it again.
  rig.keys.SetHighlight(kFirstSelectorKey, false);
  rig.owner->ShowVoiceActivity();
  EXPECT_NE(rig.keys.Key(kFirstSelectorKey).State() & kKeyHighlighted, 0u);
  // The speaker key and the options key.
  rig.logic->OnCommand(panel::kSpeaker, 0);
  EXPECT_TRUE(audioKeySession.connected);
  rig.session.requests.clear();
  rig.logic->OnCommand(panel::kOptions, 0);
  ASSERT_EQ(rig.session.requests.size(), 1u);
  // Compares the message number only; the bytes after it are left open.
  EXPECT_EQ(rig.session.requests[0].substr(0, 4), "2004");
}

TEST(PanelWindowServicesOwner, WithoutASessionTheWindowHasNoSelectorsAndNoHotKeys) {
  OwnedServicesRig rig(false);
  // The entry has a hot key, so an empty grab list at the end shows that the missing sources, and
  // not missing assignments, kept the key from being grabbed.
  test::StoreEntries(rig.tables, {{10001, 3, 0, 0x274}});
  EXPECT_FALSE(rig.owner->HasSelectors());
  const PanelWindowServices services = rig.owner->Services();
  EXPECT_EQ(services.refresh, nullptr);
  EXPECT_EQ(services.hotKeys, nullptr);
  // The logic has to open, take a selector command and close its queue with null services.
  ASSERT_TRUE(rig.logic->OnInitDialog());
  rig.logic->OnCommand(panel::kSelectorKey, 0);
  rig.Pump();
  EXPECT_TRUE(rig.session.requests.empty());
  EXPECT_TRUE(rig.grabber.grabs.empty());
  EXPECT_EQ(rig.owner->RefreshFunctionKeys().laidOut, false);
}

}  // namespace
}  // namespace orun
