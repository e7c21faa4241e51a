#include "deskset/CDesksetDlgLogic.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "deskset/DesksetDlgIds.h"
#include "deskset/SkinKeyTypes.h"
#include "deskset/tests/DesksetDlgRig.h"
#include "tests/support/FakePowerControl.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::CDesksetDlgRig;

// Expanding and compacting move along one scale of three states: selectors only, function keys
// added, caption added. The first press starts from a stored "not on top", so it has to change
// both the window and the profile.
TEST(DesksetDlgLogic, ExpandTwiceAndCompactTwiceFromCompactWithoutCaption) {
  CDesksetDlgRig rig;
  ASSERT_TRUE(rig.profile.SetAlwaysOnTop(false));
  CDesksetDlgLogic& logic = rig.Started();
  ASSERT_FALSE(rig.view.topmost);
  logic.OnKeyDown('T');
  ASSERT_TRUE(rig.view.topmost);
  EXPECT_TRUE(rig.profile.GetAlwaysOnTop()) << "stored";
  logic.OnKeyDown('B');
  ASSERT_FALSE(logic.FunctionKeysShown());
  ASSERT_TRUE(rig.view.shape.has_value()) << "the compact layout is cut to the selector area";

  // The state expected after the command, not the change it makes.
  struct Step {
    int command;
    bool functionKeys, caption, shaped;
  };
  // The steps share one window, so their order matters: two expands climb to keys plus caption, a
  // third changes nothing, and two compacts come back down in reverse, losing the caption before
  // the keys. The window is shaped only while the function keys are hidden.
  const Step steps[] = {
      {panel::kExpand, true, false, false}, {panel::kExpand, true, true, false},
      {panel::kExpand, true, true, false},  // nothing left to expand
      {panel::kCompact, true, false, false}, {panel::kCompact, false, false, true},
      {panel::kCompact, false, false, true},  // nothing left to compact
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    // Taken before the command so that the steps which really switch the caption can be told from
    // the ones that leave it alone.
    const bool captionBefore = rig.view.caption;
    logic.OnCommand(s.command, 0);
    EXPECT_EQ(logic.FunctionKeysShown(), s.functionKeys);
    EXPECT_EQ(rig.view.caption, s.caption);
    EXPECT_EQ(rig.view.shape.has_value(), s.shaped);
    EXPECT_EQ(rig.keys.Key(0).IsShown(), s.functionKeys);
    if (rig.view.caption != captionBefore) {
      EXPECT_FALSE(rig.view.topmost) << "a caption change leaves the window not topmost";
      EXPECT_FALSE(logic.IsAlwaysOnTop());
      // Puts the window back on top for the next caption change. Step 2 turns the caption on and
      // step 4 turns it off; without this press the window would already be off the top at step 4
      // and the check there would prove nothing.
      logic.OnKeyDown('T');
    }
  }
  // The caption key shows the function keys first.
  logic.OnKeyDown('C');
  // The steps ended with neither keys nor caption, so this single press makes both moves that took
  // two expands above.
  EXPECT_TRUE(logic.FunctionKeysShown());
  EXPECT_TRUE(rig.view.caption);
}

// The stored maximised setting locks the layout: the keys that would otherwise compact the panel
// or give it a caption have no effect, and a press on an empty spot does not start a drag.
TEST(DesksetDlgLogic, AMaximizedPanelKeepsItsLayoutAndGoesFullScreen) {
  CDesksetDlgRig rig;
  ASSERT_TRUE(rig.profile.SetMaximizeWindow(true));
  CDesksetDlgLogic& logic = rig.Started();
  EXPECT_TRUE(rig.view.fullScreen) << "maximised without a caption";
  for (int key : {'B', 'C'}) logic.OnKeyDown(key);
  EXPECT_TRUE(logic.FunctionKeysShown());
  EXPECT_FALSE(rig.view.caption);
  EXPECT_FALSE(logic.OnEmptyPress(10, 10)) << "a maximised panel is not dragged";
}

TEST(DesksetDlgLogic, MaximiseRestoreAndMinimiseSetKeyOnesFaceUnlessTheKeyAsked) {
  CDesksetDlgRig rig;
  CDesksetDlgLogic& logic = rig.Started();
  // Reads the pair index afresh at each call: 0 is the maximise face of key 1, 1 its restore face.
  auto face = [&] { return rig.keys.Key(1).PairIndex(); };
  logic.OnCommand(panel::kMaximize, 0);
  EXPECT_TRUE(rig.view.fullScreen);
  EXPECT_EQ(face(), 1) << "the menu's maximise shows restore on key 1";
  logic.OnCommand(panel::kRestore, 0);
  EXPECT_FALSE(rig.view.maximized);
  EXPECT_EQ(face(), 0);
  // The parameter marks the command as coming from the key itself, so the logic leaves the face
  // alone. The test calls OnCommand directly and no key flips its own face, hence 0 although the
  // window is now maximised.
  logic.OnCommand(panel::kMaximize, kFunctionKeyParameter);
  EXPECT_EQ(face(), 0) << "the key changes its own face";
  logic.OnCommand(panel::kMinimize, 0);
  EXPECT_TRUE(rig.view.minimized);
  EXPECT_FALSE(rig.view.fullScreen) << "minimising leaves full screen";
  // The caption goes on before the next maximise, because the caption decides between full screen
  // and an ordinary maximised window.
  logic.OnKeyDown('C');
  logic.OnCommand(panel::kRestore, 0);
  logic.OnCommand(panel::kMaximize, 0);
  EXPECT_TRUE(rig.view.maximized);
  EXPECT_FALSE(rig.view.fullScreen) << "with a caption the window is maximised, not full screen";
}

// Each row changes at most one condition from the plain desktop row, so a difference between two
// strings shows what that condition hides. Under "panel model" only key 10 goes; key 6 is hidden
// and key 8 shown in all five rows.
TEST(DesksetDlgLogic, FunctionKeyVisibilityByMaximizedNoControlsCompanionAndPanelModel) {
  struct Case {
    const char* name;
    bool maximized, noControls, companion, panelModel;
    // The position in the string is the key number, so exactly eleven characters are needed for
    // the loop over keys 0 to 10.
    const char* shown;  // keys 0..10: '1' shown, '0' hidden, '-' the audio keys' own
  };
  const Case cases[] = {
      {"desktop", false, false, false, false, "1111-101111"},
      {"maximized", true, false, false, false, "0001-000111"},
      {"nocontrols", false, true, false, false, "1101-000100"},
      {"companion", false, false, true, false, "1110-000100"},
      {"panel model", false, false, false, true, "1111-101110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesksetDlgOptions options;
    options.noControls = c.noControls;
    options.companion = c.companion;
    options.panelModel = c.panelModel;
    // Three of the conditions are options handed over at construction, while the maximised one is
    // a profile value that must be stored before Started().
    CDesksetDlgRig rig(options);
    ASSERT_TRUE(rig.profile.SetMaximizeWindow(c.maximized));
    rig.Started();
    for (int k = 0; k <= 10; ++k) {
      if (c.shown[k] == '-') continue;
      EXPECT_EQ(!rig.Hidden(k), c.shown[k] == '1') << "key " << k;
    }
    // These keys stay hidden whatever the row says. Keys 11 and 12 are covered by neither loop.
    for (int k = 13; k <= 23; ++k) EXPECT_TRUE(rig.Hidden(k)) << "key " << k;
  }
}

// The master volume runs from -5000 to 0 and one step is 100. Whichever way a change comes in, the
// logic's own value and the last one applied to the session must agree.
TEST(DesksetDlgLogic, MasterVolumeStepsMenuStepsSliderAndLimits) {
  CDesksetDlgRig rig;
  ASSERT_TRUE(rig.profile.SetAudioOutputVolume(-1250));
  CDesksetDlgLogic& logic = rig.Started();
  ASSERT_EQ(logic.MasterVolume(), -1250);
  ASSERT_EQ(rig.session.volumes.back(), -1250) << "applied at start-up";
  struct Step {
    const char* what;
    int command, value;  // command 0: the character value
    int volume;
  };
  // Each row starts from the volume the row before left. From -1250, '.' gives -1150 and '>' gives
  // -1050; a menu command moves 4 x 100, so -1150 becomes -750. The slider maps a percentage p to
  // -5000 + 50 x p, so 50 gives -2500, and 150 is held at 0.
  const Step steps[] = {
      {"'.' up", 0, '.', -1150},
      {"'>' up", 0, '>', -1050},
      {"',' down", 0, ',', -1150},
      {"menu up: four steps", panel::kMasterVolumeUpMenu, 0, -750},
      {"menu down: four steps", panel::kMasterVolumeDownMenu, 0, -1150},
      {"slider 50 %", panel::kVolumeSlider, 50, -2500},
      {"slider 0 %", panel::kVolumeSlider, 0, -5000},
      {"',' stops at -5000", 0, ',', -5000},
      {"slider 100 %", panel::kVolumeSlider, 100, 0},
      {"'.' stops at 0", 0, '.', 0},
      {"slider above 100 %", panel::kVolumeSlider, 150, 0},
      {"numeric pad minus", 0, '-', -100},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.command != 0) {
      logic.OnCommand(s.command, static_cast<std::uint32_t>(s.value));
    } else if (s.value == '-' || s.value == '+') {
      // The numeric pad signs are delivered as key-downs, the other characters through OnChar,
      // which returns true for the ones it acts on.
      logic.OnKeyDown(s.value);
    } else {
      EXPECT_TRUE(logic.OnChar(s.value));
    }
    EXPECT_EQ(logic.MasterVolume(), s.volume);
    EXPECT_EQ(rig.session.volumes.back(), s.volume);
  }
  // Running into either limit is silent; a beep is kept for a disabled control, as the next test
  // shows.
  EXPECT_EQ(rig.view.beeps, 0);
}

TEST(DesksetDlgLogic, AtTheBottomTheSpeakerKeyShowsItsConnectedFaceAndADisabledControlBeeps) {
  CDesksetDlgRig rig;
  // One step above the bottom, so a single ',' reaches -5000.
  ASSERT_TRUE(rig.profile.SetAudioOutputVolume(-4900));
  CDesksetDlgLogic& logic = rig.Started();
  rig.keys.SetFunctionKeyState(1007, false, true, 0);
  logic.OnChar(',');
  EXPECT_EQ(logic.MasterVolume(), -5000);
  EXPECT_EQ(rig.keys.SetFunctionKeyState(1006, false, true, 0), 1006) << "face 1006 at -5000";

  rig.keys.SetFunctionKeyState(1012, false, false, 0);  // the volume control disabled
  // Counting the applied volumes also catches a repeat of the same value, which comparing the
  // volume alone would miss.
  const std::size_t applied = rig.session.volumes.size();
  logic.OnChar('.');
  logic.OnCommand(panel::kMasterVolumeUpMenu, 0);
  // One beep for each refused attempt, by character and by menu.
  EXPECT_EQ(rig.view.beeps, 2);
  EXPECT_EQ(logic.MasterVolume(), -5000);
  EXPECT_EQ(rig.session.volumes.size(), applied);
}

// Builds the window menu in different layouts and at both volume limits, and compares its whole
// state at once, so an entry that changes unexpectedly fails the row too.
TEST(DesksetDlgLogic, WindowMenuEnabling) {
  struct Case {
    const char* name;
    bool maximized;
    // Each character is sent as a key-down, in order: "TS" puts the window on top and then shows
    // the status line.
    const char* before;  // keys pressed after start-up
    int volume;
    WindowMenuState expected;
  };
  auto menu = [](bool minimize, bool maximize, bool compact, bool expand, bool up, bool down, bool topChecked,
                 bool statusChecked) {
    WindowMenuState s;
    s.minimize = minimize;
    s.maximize = maximize;
    s.compact = compact;
    s.expand = expand;
    // These entries, like the always-on-top and status window ones below, are enabled in every
    // row, so they are set here and not passed as parameters.
    s.selectorVolumeReset = s.microphone = s.speaker = true;
    s.masterVolumeUp = up;
    s.masterVolumeDown = down;
    s.alwaysOnTop = s.statusWindow = true;
    s.alwaysOnTopChecked = topChecked;
    s.statusWindowChecked = statusChecked;
    return s;
  };
  // A volume of -1000 leaves room both ways, so up and down are enabled; at 0 only down remains,
  // at -5000 only up. Compact is off once the panel is compact, expand is off once the caption is
  // there, and a maximised panel turns off all four layout entries.
  const Case cases[] = {
      {"expanded without caption", false, "", -1000, menu(true, true, true, true, true, true, false, false)},
      {"expanded with caption", false, "C", -1000, menu(true, true, true, false, true, true, false, false)},
      {"compact without caption", false, "B", -1000, menu(true, false, false, true, true, true, false, false)},
      {"maximized panel", true, "", -1000, menu(false, false, false, false, true, true, false, false)},
      {"at 0, topmost, status", false, "TS", 0, menu(true, true, true, true, false, true, true, true)},
      {"at -5000", false, "", -5000, menu(true, true, true, true, true, false, false, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDesksetDlgRig rig;
    ASSERT_TRUE(rig.profile.SetMaximizeWindow(c.maximized));
    // Stored as off so that 'T' in the fifth row switches it on and accounts for the check mark.
    ASSERT_TRUE(rig.profile.SetAlwaysOnTop(false));
    ASSERT_TRUE(rig.profile.SetAudioOutputVolume(c.volume));
    CDesksetDlgLogic& logic = rig.Started();
    for (const char* k = c.before; *k; ++k) logic.OnKeyDown(*k);
    // The right press records which key was hit and the context menu call then uses it. Key 8 is a
    // function key, so the window menu opens rather than a selector's.
    logic.OnRightButtonDown(8);
    logic.OnContextMenu();
    ASSERT_EQ(rig.view.windowMenus.size(), 1u);
    EXPECT_EQ(rig.view.windowMenus[0], c.expected);
  }
}

// The last right press decides the menu: a selector gets its own, a press on no key gets the
// window's. A panel model opens none, and it also refuses to end the session until its own
// question is answered.
TEST(DesksetDlgLogic, ContextMenusFollowTheKeyAndNeverOpenOnAPanelModel) {
  {
    CDesksetDlgRig rig;
    CDesksetDlgLogic& logic = rig.Started();
    rig.keys.SetPictureAndParts(30, 0, 1);
    rig.keys.ActivateKey(30);
    logic.OnRightButtonDown(30);
    logic.OnContextMenu();
    ASSERT_EQ(rig.view.selectorMenus.size(), 1u);
    EXPECT_EQ(rig.view.selectorMenus[0].key, 30);
    EXPECT_TRUE(rig.view.selectorMenus[0].volumeUp);
    rig.keys.DeactivateKey(30, false);
    // No new right press is made: key 30 is still remembered, so this opens a second selector menu
    // for it, now with the key disabled.
    logic.OnContextMenu();
    EXPECT_FALSE(rig.view.selectorMenus[1].volumeDown) << "a disabled selector's volume items are disabled";
    rig.keys.SetFunctionKeyState(1012, false, false, 0);
    // -1 means the press hit no key.
    logic.OnRightButtonDown(-1);
    logic.OnContextMenu();
    EXPECT_FALSE(rig.view.windowMenus.at(0).masterVolumeUp);
    EXPECT_FALSE(rig.view.windowMenus.at(0).masterVolumeDown);
    EXPECT_TRUE(logic.OnQueryEndSession());
  }
  DesksetDlgOptions model;
  model.panelModel = true;
  CDesksetDlgRig rig(model);
  CDesksetDlgLogic& logic = rig.Started();
  logic.OnRightButtonDown(3);
  logic.OnContextMenu();
  EXPECT_TRUE(rig.view.windowMenus.empty());
  EXPECT_FALSE(logic.OnQueryEndSession()) << "the panel asks its own shut-down question";
  // The refusal comes with a posted command that will ask the question later, instead of asking it
  // inside the query.
  ASSERT_EQ(rig.view.posts.size(), 1u);
  EXPECT_EQ(rig.view.posts[0].id, std::uint32_t(panel::kShutDownQuestion));
}

// The question is asked exactly once in both rounds; only the answer decides whether anything
// happens to the power.
TEST(DesksetDlgLogic, TheShutDownQuestionPowersThePanelOffOnlyAfterYes) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    test::CFakePowerControl power;
    // This call puts the "hold" into the list itself, so after "no" that single entry means the
    // logic touched nothing. After "yes" the key must be released before the power goes off.
    power.HoldPowerKey();
    CDesksetDlgRig rig({}, {}, &power);
    rig.view.shutDownAnswer = yes;
    rig.Started().OnCommand(panel::kShutDownQuestion, 0);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), std::string("shut-down question")), 1);
    const std::vector<std::string> expected =
        yes ? std::vector<std::string>{"hold", "release", "power-off"} : std::vector<std::string>{"hold"};
    EXPECT_EQ(power.calls, expected);
  }
}

// Each device event starts the 500 ms wait again. The events come at 0 and 300; at 600 a wait
// counted from the first would already have ended, but the restart is due at 300 + 500 = 800, and
// none follows after that.
TEST(DesksetDlgLogic, TwoDeviceEventsWithinHalfASecondRestartAudioOnceHalfASecondAfterTheLast) {
  CDesksetDlgRig rig;
  CDesksetDlgLogic& logic = rig.Started();
  test::CTraceCapture trace;
  logic.OnDeviceChange(DeviceChange::Arrival, "USB Headset");
  rig.timers.Advance(300);
  logic.OnDeviceChange(DeviceChange::Removal, "USB Headset");
  rig.timers.Advance(300);
  auto restarts = [&] {
    int n = 0;
    for (const auto& p : rig.view.posts) n += p.id == std::uint32_t(panel::kRestartAudio);
    return n;
  };
  EXPECT_EQ(restarts(), 0);
  rig.timers.Advance(200);
  EXPECT_EQ(restarts(), 1);
  rig.timers.Advance(2000);
  EXPECT_EQ(restarts(), 1);
  EXPECT_EQ(trace.Count("Device Change Event: Device Arrival: USB Headset"), 1);
  EXPECT_EQ(trace.Count("Device Change Event: Device Remove Complete: USB Headset"), 1);
  // The post was only recorded, so the restart is carried out by handing the command over here.
  logic.OnCommand(panel::kRestartAudio, 0);
  EXPECT_EQ(rig.session.audioRestarts, 1);
}

// A missing sound card forces the status line into view without touching the stored setting, so
// that the line can go back to what the operator chose. Both choices are tried, because with the
// line already shown the forcing would not be visible.
TEST(DesksetDlgLogic, AnUnpluggedHeadsetIsSaidOnTheStatusLineUntilItIsBack) {
  for (const bool operatorShown : {false, true}) {
    SCOPED_TRACE(operatorShown ? "the operator shows the line" : "the operator hides the line");
    CDesksetDlgRig rig;
    ASSERT_TRUE(rig.profile.SetDisplayStatusWindow(operatorShown));
    CDesksetDlgLogic& logic = rig.Started();
    EXPECT_EQ(rig.view.statusText, "");
    EXPECT_EQ(rig.view.statusLine, operatorShown);
    // Set before the restart, since the status text is brought up to date by the restart command.
    rig.session.missingSoundCard = "microphone 'USB Headset' is not connected";
    logic.OnDeviceChange(DeviceChange::Removal, "input device 3");
    rig.timers.Advance(500);
    logic.OnCommand(panel::kRestartAudio, 0);  // the restart the device change posted
    EXPECT_EQ(rig.view.statusText, "ERROR: microphone 'USB Headset' is not connected");
    EXPECT_TRUE(rig.view.statusLine) << "shown for it";
    EXPECT_EQ(rig.profile.GetDisplayStatusWindow(), operatorShown) << "the operator's stored choice stays";
    rig.session.missingSoundCard.clear();
    // A restart that finds nothing missing is enough to clear the text; no device event is needed
    // first.
    logic.OnCommand(panel::kRestartAudio, 0);
    EXPECT_EQ(rig.view.statusText, "");
    EXPECT_EQ(rig.view.statusLine, operatorShown) << "back as the operator had it";
    EXPECT_EQ(logic.IsStatusLineShown(), operatorShown);
  }
}

TEST(DesksetDlgLogic, TimersCheckTheLinkReportTalkStateAndBlink) {
  CDesksetDlgRig rig;
  CDesksetDlgLogic& logic = rig.Started();
  (void)logic;
  // Two advances of 20 ms bring one talk report each.
  rig.timers.Advance(20);
  rig.timers.Advance(20);
  EXPECT_EQ(rig.session.talkReports, 2);
  rig.timers.Advance(60);
  EXPECT_GE(rig.session.connectionChecks, 1);
  EXPECT_TRUE(rig.view.ended.empty());
  rig.session.linkGone = true;
  // The loss is noticed by the periodic link check, not at the moment it happens, so time has to
  // pass before the panel ends.
  rig.timers.Advance(100);
  ASSERT_EQ(rig.view.ended.size(), 1u);
  EXPECT_EQ(rig.view.ended[0], PanelResult::LoggedOut) << "back to the login dialog";
  // Another 100 ms would bring more reports if the timer still had an effect, and a second ending
  // if the link check did not stop after the first.
  const int reports = rig.session.talkReports;
  rig.timers.Advance(100);
  EXPECT_EQ(rig.session.talkReports, reports) << "no talk state without a login";
  EXPECT_EQ(rig.view.ended.size(), 1u);
}

// Records the notifications a window handled.
struct CRecordingNotifications final : IPanelNotifications {
  // Both numbers are stored unsigned to match PostedCommand, the type the view's recorded posts
  // are compared by.
  void OnNotification(int id, std::int32_t value) override { seen.push_back({std::uint32_t(id), std::uint32_t(value)}); }
  std::vector<test::PostedCommand> seen;
};

// A command the main window handles goes to its own notifications and, for most ids, is also
// posted for the companion. The post comes back to the main window, which passes it on through
// OnCompanionCommand.
TEST(DesksetDlgLogic, ForwardsToTheCompanionThroughTheMainWindowAndDropsOnceItIsGone) {
  struct Case {
    bool noCallNotification;
    int id;
    // "handled" means the main window's notifications saw it, "forwarded" that a post for the
    // companion was made.
    bool handled, forwarded;
  };
  // The option noCallNotification stops the two call notification commands altogether but leaves
  // selector status alone. Party line membership is the one handled here and not forwarded.
  const Case cases[] = {
      {false, panel::kCallNotificationOn, true, true},  {false, panel::kCallNotificationOff, true, true},
      {true, panel::kCallNotificationOn, false, false}, {true, panel::kCallNotificationOff, false, false},
      {true, panel::kSelectorStatus, true, true},       {false, panel::kConfigurationChange, true, true},
      {false, panel::kRemoteTalkRelease, true, true},   {false, panel::kVoiceActivity, true, true},
      {false, panel::kSelectorAssignments, true, true}, {false, panel::kSystemOptions, true, true},
      {false, panel::kPartyLineMembership, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DesksetDlgOptions mainOptions, companionOptions;
    mainOptions.noCallNotification = companionOptions.noCallNotification = c.noCallNotification;
    companionOptions.companion = true;
    CRecordingNotifications mainSeen, companionSeen;
    CDesksetDlgRig main(mainOptions, PanelWindowServices{.notifications = &mainSeen});
    CDesksetDlgRig companion(companionOptions, PanelWindowServices{.notifications = &companionSeen});
    main.Started().SetCompanion(&companion.Started());
    main.Logic().OnCommand(c.id, 0x1234);
    EXPECT_EQ(mainSeen.seen.size(), c.handled ? 1u : 0u);
    ASSERT_EQ(main.view.companionPosts.size(), c.forwarded ? 1u : 0u);
    if (!c.forwarded) continue;
    EXPECT_EQ(main.view.companionPosts[0].parameter, 0x1234u);
    // Plays the part of the queued post arriving back at the main window, with the same id and
    // parameter.
    main.Logic().OnCompanionCommand(c.id, 0x1234);
    ASSERT_EQ(companionSeen.seen.size(), 1u);
    EXPECT_EQ(companionSeen.seen[0].id, std::uint32_t(c.id));
    EXPECT_TRUE(companion.view.companionPosts.empty()) << "the companion forwards nothing";
  }
  // A post still queued when the companion goes is dropped.
  CRecordingNotifications companionSeen;
  DesksetDlgOptions companionOptions;
  companionOptions.companion = true;
  CDesksetDlgRig main;
  // Held by pointer so that it can be destroyed in the middle of the test while the main window
  // lives on.
  auto companion = std::make_unique<CDesksetDlgRig>(companionOptions, PanelWindowServices{.notifications = &companionSeen});
  main.Started().SetCompanion(&companion->Started());
  main.Logic().OnCommand(panel::kSelectorStatus, 7);
  ASSERT_EQ(main.view.companionPosts.size(), 1u);
  // The main window was given the companion's address, so it has to be cleared before the
  // companion is destroyed; otherwise the late command below would reach a dead object.
  main.Logic().SetCompanion(nullptr);
  companion.reset();
  main.Logic().OnCompanionCommand(panel::kSelectorStatus, 7);
  EXPECT_TRUE(companionSeen.seen.empty());
}

// The key's command goes straight to the geo-mapping service, once per press, and stops there. The
// companion is built without that service, which covers the case where there is nothing to call.
TEST(DesksetDlgLogic, TheGeoMappingKeyOpensThePageAndIsNeitherANotificationNorForwarded) {
  struct CCountingGeoKey final : IGeoMappingKey {
    void Activate() override { ++presses; }
    int presses = 0;
  } geoKey;
  CRecordingNotifications mainSeen, companionSeen;
  DesksetDlgOptions companionOptions;
  companionOptions.companion = true;
  CDesksetDlgRig main({}, PanelWindowServices{.notifications = &mainSeen, .geoMapping = &geoKey});
  CDesksetDlgRig companion(companionOptions, PanelWindowServices{.notifications = &companionSeen});
  main.Started().SetCompanion(&companion.Started());
  main.Logic().OnCommand(panel::kGeoMapping, kFunctionKeyParameter);
  main.Logic().OnCommand(panel::kGeoMapping, kFunctionKeyParameter);
  EXPECT_EQ(geoKey.presses, 2);
  EXPECT_TRUE(mainSeen.seen.empty());
  EXPECT_TRUE(main.view.companionPosts.empty());
  // Without a geo-mapping service the key does nothing.
  companion.Logic().OnCommand(panel::kGeoMapping, 0);
  EXPECT_TRUE(companionSeen.seen.empty());
}

// Checks the order of the shut-down steps through the shared log. The two inter-process messages
// surround the deletion of Configuration.txt: the file is still there when the first is sent and
// gone by the second.
TEST(DesksetDlgLogic, DestructionOrderAndTheInterProcessMessagesAroundTheDeletion) {
  DesksetDlgOptions options;
  options.ipcEnable = true;
  CDesksetDlgRig rig(options);
  ASSERT_TRUE(rig.profile.SetAudioOutputVolume(-1000));
  CDesksetDlgLogic& logic = rig.Started();
  // Moves the volume from the stored -1000 to -900, so the value read back at the end shows that
  // destruction saved the current one.
  logic.OnChar('.');
  const std::string file = rig.temp / "Configuration.txt";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // destruction looks for it.
  std::ofstream(file) << "x";
  // Drops what start-up logged, leaving only the steps of the destruction to compare.
  rig.log.clear();
  logic.OnDestroy();
  const std::vector<std::string> expected = {"device notifications off", "main window cleared", "logout",
                                             "save position Main", "ipc 3 0 file", "ipc 1 1 no file"};
  EXPECT_EQ(rig.log, expected);
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "Configuration.txt is deleted";
  EXPECT_EQ(rig.profile.GetAudioOutputVolume(), -900) << "the master volume is saved after start-up";
  EXPECT_EQ(rig.timers.Running(), 0);
  logic.OnCommand(panel::kRestartAudio, 0);
  EXPECT_EQ(rig.session.audioRestarts, 0) << "nothing after destruction";
}

// Logic() is used without Started(), so the stored volume was not taken over yet. Saving at this
// point would replace the operator's -1000 with a value nobody chose.
TEST(DesksetDlgLogic, AWindowDestroyedBeforeItsStartKeepsTheStoredVolume) {
  CDesksetDlgRig rig;
  ASSERT_TRUE(rig.profile.SetAudioOutputVolume(-1000));
  rig.Logic().OnDestroy();
  EXPECT_EQ(rig.profile.GetAudioOutputVolume(), -1000);
  for (const std::string& line : rig.log) EXPECT_EQ(line.find("ipc"), std::string::npos) << "no IPC without /ipc_enable";
}

// The number of columns follows from the window width, and the assignments are sent only when that
// number changes.
TEST(DesksetDlgLogic, AWiderWindowStoresItsColumnsAndSendsTheAssignments) {
  CDesksetDlgRig rig;
  CDesksetDlgLogic& logic = rig.Started();
  // Matches the two columns of the first sizing, so that call must find nothing to do.
  rig.session.selectorsPerRow = 2;
  const int key = rig.keys.Key(25).ClientRect().Width();
  // With a key width of zero the widths below would no longer tell two columns from four.
  ASSERT_GT(key, 0);
  logic.OnSizing(4 + 2 * key + rig.keys.ColumnGap());
  EXPECT_EQ(rig.session.assignmentsSent, 0) << "same columns";
  // A width for n columns is 4 + n keys + (n - 1) gaps. With keys of 100 and a gap of 10, for
  // example, two columns take 214 and four take 434.
  logic.OnSizing(4 + 4 * key + 3 * rig.keys.ColumnGap());
  EXPECT_EQ(rig.session.selectorsPerRow, 4);
  EXPECT_EQ(rig.session.assignmentsSent, 1);
}

}  // namespace
}  // namespace orun

namespace orun {
namespace {

// Records what the window hands its edit modes.
struct CRecordingEditModes final : IPanelEditModes {
  // Claims whatever it is given, so an id missing from the list was never offered to the edit
  // modes rather than turned down by them.
  bool OnCommand(int id, std::uint32_t) override {
    commands.push_back(id);
    return true;
  }
  // Allows the dial pad for one key in one state only, so the entry appears just when the logic
  // passes on both the right key number and its enabled state.
  SelectorMenuEntries MenuFor(int k, bool keyDisabled) const override {
    SelectorMenuEntries entries;
    entries.dialPad = k == 30 && !keyDisabled;
    return entries;
  }
  std::vector<int> commands;
};

TEST(DesksetDlgLogic, TheModeAndRevealKeysAndTheSelectorCommandsReachTheEditModesNotTheNotifications) {
  CRecordingNotifications notifications;
  CRecordingEditModes modes;
  PanelWindowServices services;
  services.notifications = &notifications;
  services.editModes = &modes;
  CDesksetDlgRig rig({}, services);
  CDesksetDlgLogic& logic = rig.Started();
  // The first seven ids belong to the edit modes and must arrive in this order; the last two go to
  // the notifications, with 33014 first.
  for (const int id : {32884, 33015, 33016, 33018, 32891, 32900, 32908, 33014, 33002}) logic.OnCommand(id, 0);
  EXPECT_EQ(modes.commands, (std::vector<int>{32884, 33015, 33016, 33018, 32891, 32900, 32908}));
  ASSERT_EQ(notifications.seen.size(), 2u);
  EXPECT_EQ(notifications.seen[0].id, 33014u);

  rig.keys.SetPictureAndParts(30, 0, 1);
  // An inactive key would be passed to MenuFor as disabled, and the dial pad entry would stay off.
  rig.keys.ActivateKey(30);
  logic.OnRightButtonDown(30);
  logic.OnContextMenu();
  ASSERT_EQ(rig.view.selectorMenus.size(), 1u);
  EXPECT_TRUE(rig.view.selectorMenus[0].entries.dialPad) << "the entries follow the edit modes' rules";
}

}  // namespace
}  // namespace orun
