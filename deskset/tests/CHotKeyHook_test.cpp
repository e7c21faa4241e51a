#include "deskset/CHotKeyHook.h"

#include <gtest/gtest.h>

#include <vector>

#include "deskset/tests/SelectorFixture.h"

namespace orun {
namespace {

using test::CFakeKeyGrabber;
using test::CSelectorRig;
using test::PostedCommand;

constexpr int kF5 = 0x74;
constexpr HotKeyModifiers kNone{}, kCtrl{.ctrl = true}, kCtrlShift{.ctrl = true, .shift = true};

struct HookRig {
  HookRig() {
    hook.Install(window, 33008, 33009);
    hook.Register(kF5, false, true, false, 3);
  }
  bool Key(bool down, HotKeyModifiers modifiers, int key = kF5) {
    return grabber.listener->OnGrabbedKey(key, down, modifiers);
  }
  CFakeKeyGrabber grabber;
  test::CRecordingKeyWindow window;
  CHotKeyHook hook{grabber};
};

TEST(HotKeyHook, OnePressHoweverManyRepeatsAndTheReleaseAfterCtrlWentUp) {
  HookRig rig;
  ASSERT_EQ(rig.grabber.grabs.size(), 1u);
  EXPECT_EQ(rig.grabber.grabs[0].modifiers, kCtrl);
  for (int repeat = 0; repeat < 5; ++repeat) EXPECT_TRUE(rig.Key(true, kCtrl));
  EXPECT_TRUE(rig.Key(false, kNone));  // Ctrl was let go first
  EXPECT_EQ(rig.window.posts, (std::vector<PostedCommand>{{33008, 3}, {33009, 3}}));
}

TEST(HotKeyHook, KeysAndCombinationsNotRegisteredPassOn) {
  HookRig rig;
  EXPECT_FALSE(rig.Key(true, kNone));
  EXPECT_FALSE(rig.Key(false, kNone));
  EXPECT_FALSE(rig.Key(true, kCtrlShift));
  EXPECT_FALSE(rig.Key(true, kCtrl, kF5 + 1));
  EXPECT_FALSE(rig.Key(true, kCtrl, 300));
  EXPECT_TRUE(rig.window.posts.empty());
  // Nothing registered: nothing acts.
  rig.hook.Clear();
  EXPECT_TRUE(rig.grabber.grabs.empty());
  EXPECT_FALSE(rig.Key(true, kCtrl));
  EXPECT_TRUE(rig.window.posts.empty());
  // A code outside the table is not registered.
  rig.hook.Register(256, false, false, false, 1);
  rig.hook.Register(-1, false, false, false, 1);
  EXPECT_EQ(rig.hook.RegisteredCount(), 0);
  // Removed: the keys are given back and nothing is delivered.
  rig.hook.Register(kF5, false, true, false, 3);
  EXPECT_TRUE(rig.hook.Remove());
  EXPECT_EQ(rig.grabber.listener, nullptr);
  EXPECT_TRUE(rig.grabber.grabs.empty());
  EXPECT_FALSE(rig.hook.Remove());
}

TEST(HotKeyHook, EachCombinationNamesItsOwnSelector) {
  HookRig rig;
  rig.hook.Register(kF5, false, true, true, 7);
  rig.hook.Register(kF5, true, false, false, 9);
  rig.Key(true, kCtrlShift);
  rig.Key(true, kCtrl);  // another combination while the key is down: still one press
  rig.Key(false, kCtrl);
  rig.Key(true, {.alt = true});
  rig.Key(false, kNone);
  EXPECT_EQ(rig.window.posts, (std::vector<PostedCommand>{{33008, 7}, {33009, 7}, {33008, 9}, {33009, 9}}));
}

// The hot key's press and release reach the key as a mouse press at (0, 0):
// a split key's talk part; held 250 ms or more it acts only while held.
TEST(HotKeyHook, TheHotKeyWorksTheSelectorKeyAsTheMouseWould) {
  CSelectorRig rig;
  rig.AddLabel(10001, 0, 0, 0, 1, 10, "Bob");
  rig.SetOnline(1);
  rig.SetEntries({{10001, 3, 0, static_cast<std::uint16_t>(kF5 | 2 << 8)}});
  rig.Refresh();
  IKeyGrabListener& source = *rig.grabber.listener;
  source.OnGrabbedKey(kF5, true, kCtrl);
  rig.Pump();
  rig.clock.AdvanceMs(2000);
  source.OnGrabbedKey(kF5, true, kCtrl);
  source.OnGrabbedKey(kF5, false, kCtrl);
  rig.Pump();
  EXPECT_EQ(rig.session.requests, (std::vector<std::string>{"5000 11 27 00 00", "5001 11 27 00 00"}));
  // A short stroke latches the talk.
  source.OnGrabbedKey(kF5, true, kCtrl);
  source.OnGrabbedKey(kF5, false, kCtrl);
  rig.Pump();
  EXPECT_TRUE(rig.road.IsTalkOn(0));
  EXPECT_FALSE(rig.road.IsListenOn(0));
  // Commands naming no key in use do nothing.
  EXPECT_FALSE(ApplyHotKeyCommand(rig.view, 1, true));
  EXPECT_FALSE(ApplyHotKeyCommand(rig.view, 0xFFFF, true));
}

}  // namespace
}  // namespace orun
