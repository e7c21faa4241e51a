// The selector part machine, latching from outside, activation, passive
// keys, function keys, the volume slider and blinking, on a manual clock with
// a window that records what the keys post.
#include "deskset/tests/SkinKeyFixture.h"

#include <string>
#include <vector>

namespace orun::test {
namespace {

using KeyTest = SkinKeyFixture;

// One step of a mouse script on a selector.
struct Step {
  // DragOff moves outside the key with the left button still down, while LoseCapture calls the
  // key's capture handler without any mouse message.
  enum Op { Press, Release, Wait, DragOff, LoseCapture } op;
  int part = 0;  // which part of the key the press or release is on
  std::uint32_t ms = 0;
};

Step Press(int part = 0) { return {Step::Press, part}; }
Step Release(int part = 0) { return {Step::Release, part}; }
Step Wait(std::uint32_t ms) { return {Step::Wait, 0, ms}; }
Step DragOff() { return {Step::DragOff}; }
Step LoseCapture() { return {Step::LoseCapture}; }

// In the part bits, part 0 is 1 and part 1 is 2. A part goes on at the press, and how long it is
// held decides whether it stays: 100 ms latches, 250 ms or more goes off at the release. In the
// split key case, a quick press on part 1 posts 2 and latches; a long press on part 0 then posts
// 3, and its release posts 2 again.
TEST_F(KeyTest, SelectorPartMachine) {
  struct Case {
    const char* what;
    // With three parts the key still has two states: the left third acts on part 0, the right
    // third on part 1 and the middle on both.
    int parts;
    bool noLatch;
    int picture;
    std::vector<Step> steps;
    std::vector<std::uint32_t> posted;  // the part bits of each post, in order
    std::uint32_t finalBits;
    // Checks part 0 alone, so a key left with bits 2 is still expected to be false here.
    bool finalLatched0;
  } const cases[] = {
      {"a 100 ms click latches: on at the press, nothing at the release", 1, false, 0,
       {Press(), Wait(100), Release()}, {1}, 1, true},
      {"a 300 ms press acts while held", 1, false, 0, {Press(), Wait(300), Release()}, {1, 0}, 0, false},
      {"250 ms is already a held press", 1, false, 0, {Press(), Wait(250), Release()}, {1, 0}, 0, false},
      {"a press on a latched part turns it off at once; its release posts nothing", 1, false, 0,
       {Press(), Wait(100), Release(), Wait(1000), Press(), Wait(50), Release()}, {1, 0}, 0, false},
      {"three parts: the middle acts on both, then a quick left press turns part 0 off", 3, false, 2,
       {Press(1), Wait(100), Release(1), Press(0), Wait(50), Release(0)}, {3, 2}, 2, false},
      {"three parts: the right third acts on part 1 only", 3, false, 2, {Press(2), Wait(300), Release(2)}, {2, 0}, 0,
       false},
      {"a split key's halves act on their own parts", 2, false, 2,
       {Press(1), Wait(10), Release(1), Press(0), Wait(400), Release(0)}, {2, 3, 2}, 2, false},
      {"dragging off a long press ends it like a release", 1, false, 0, {Press(), Wait(300), DragOff()}, {1, 0}, 0,
       false},
      {"dragging off a quick press leaves it latched", 1, false, 0, {Press(), Wait(100), DragOff()}, {1}, 1, true},
      {"a lost capture after a long press releases it", 1, false, 0, {Press(), Wait(300), LoseCapture()}, {1, 0}, 0,
       false},
      {"a lost capture after a quick press latches it", 1, false, 0, {Press(), Wait(100), LoseCapture()}, {1}, 1,
       true},
      {"noLatch on both parts: every press acts only while held", 2, true, 2,
       {Press(0), Wait(10), Release(0), Press(1), Wait(10), Release(1)}, {1, 0, 2, 0}, 0, false},
      {"picture F flips part 0 on each press, without the timer", 1, false, 5,
       {Press(), Wait(400), Release(), Press(), Wait(10), Release(), Press()}, {1, 0, 1}, 1, true},
  };
  for (const Case& c : cases) {
    // The window is shared by all the cases, so posts from the last one must go before the next
    // script runs.
    m_window.posts.clear();
    CSkinButton& key = Selector(c.parts, c.picture);
    key.SetNoLatch(0, c.noLatch);
    key.SetNoLatch(1, c.noLatch);
    for (const Step& step : c.steps) {
      switch (step.op) {
        case Step::Press:
          Down(key, PartX(step.part, c.parts));
          break;
        case Step::Release:
          Up(key, PartX(step.part, c.parts));
          break;
        case Step::Wait:
          // The clock is manual, so a script's hold time is exact and the 250 ms case cannot
          // wobble with the speed of the machine.
          m_clock.AdvanceMs(step.ms);
          break;
        case Step::DragOff:
          Move(key, kLeft + 150, kMiddleY, kMouseLeftButton);
          break;
        case Step::LoseCapture:
          key.OnCaptureLost(m_window);
          break;
      }
    }
    EXPECT_EQ(m_window.PostedBits(), c.posted) << c.what;
    for (const PostedCommand& post : m_window.posts) {
      EXPECT_EQ(post.id, kSelectorCommand) << c.what;
      // The selector number fills the low 16 bits of the parameter, with the part bits above it,
      // the layout the road reads back.
      EXPECT_EQ(post.parameter & 0xFFFF, kSelectorNumber) << c.what;
    }
    EXPECT_EQ(key.PartBits(), c.finalBits) << c.what;
    EXPECT_EQ(key.IsLatched(0), c.finalLatched0) << c.what;
    // No part may be left undecided between held and latched. This holds even for the picture F
    // script, which ends on a press without a release, because that picture does not wait for the
    // timer.
    EXPECT_FALSE(key.IsPending(0) || key.IsPending(1)) << c.what;
  }
}

TEST_F(KeyTest, DraggingOffEndsTrackingAndHover) {
  CSkinButton& key = Selector(1);
  Move(key, PartX(0, 1), kMiddleY);
  EXPECT_TRUE(key.State() & kKeyHover);
  Down(key, PartX(0, 1));
  EXPECT_TRUE(key.IsTracking());
  EXPECT_TRUE(key.State() & kKeyPressed);
  // The button is still down, so this is a drag that leaves the key and not a plain move;
  // tracking, hover and the pressed look all end together.
  Move(key, 500, 500, kMouseLeftButton);
  EXPECT_FALSE(key.IsTracking());
  EXPECT_EQ(key.State() & (kKeyHover | kKeyPressed), 0u);
  // Once it let go, the key no longer sees moves outside it.
  m_window.posts.clear();
  // False tells the caller the key did not take the message, so it can go to something else.
  EXPECT_FALSE(key.OnMouse(m_window, MouseMessage::Move, 0, 600, 600, false));
  EXPECT_TRUE(m_window.posts.empty());
}

TEST_F(KeyTest, InactiveKeyIgnoresHoverAndPressesUnlessForced) {
  CSkinButton& key = Selector(1);
  key.Deactivate(m_window, true);
  // Deactivating may ask for a repaint itself; clearing the list leaves only what the mouse
  // messages cause. The posts are not cleared, so the check below also covers that a key with
  // nothing on is deactivated silently.
  m_window.invalidated.clear();
  // The message is taken although nothing changes, so an inactive key still covers its area.
  EXPECT_TRUE(key.OnMouse(m_window, MouseMessage::Move, 0, PartX(0, 1), kMiddleY, false));
  Down(key, PartX(0, 1));
  Up(key, PartX(0, 1));
  EXPECT_EQ(key.State(), kKeyUp | kKeyInactive);
  EXPECT_TRUE(m_window.posts.empty());
  EXPECT_TRUE(m_window.invalidated.empty());
  // Forced, a press is still refused, but the release reaches the key: a
  // passive inactive selector answers it with its bits.
  key.SetPassive();
  key.OnMouse(m_window, MouseMessage::LeftButtonDown, kMouseLeftButton, PartX(0, 1), kMiddleY, true);
  EXPECT_TRUE(m_window.posts.empty());
  key.OnMouse(m_window, MouseMessage::LeftButtonUp, 0, PartX(0, 1), kMiddleY, true);
  // The parameter is the bare selector number, which means part bits of 0.
  EXPECT_EQ(m_window.posts, (std::vector<PostedCommand>{{kSelectorCommand, kSelectorNumber}}));
}

TEST_F(KeyTest, PassiveSelectorPostsItsUnchangedBitsOnReleaseAndIgnoresPresses) {
  CSkinButton& key = Selector(2, 2);
  // On a two-part key LatchOn's bit 2 means part 0, so the key's own bits read 1 afterwards.
  key.LatchOn(m_window, 2, false);
  key.SetPassive();
  Down(key, PartX(1, 2));
  EXPECT_TRUE(m_window.posts.empty());
  Up(key, PartX(1, 2));
  Up(key, 500);  // outside: nothing
  // The release was over part 1, yet the post carries the 1 that was already latched: a passive
  // key reports its state and leaves any change to others.
  EXPECT_EQ(m_window.PostedBits(), std::vector<std::uint32_t>{1});
  EXPECT_EQ(key.PartBits(), 1u);
  key.ClearPassive();
  // Once the key is no longer passive, the press itself acts again: part 1 joins part 0 and 3 is
  // posted.
  Down(key, PartX(1, 2));
  EXPECT_EQ(m_window.PostedBits(), (std::vector<std::uint32_t>{1, 3}));
}

// On a two-part key the request bits run opposite to the part bits: request 1 reaches part 1,
// which reads back as 2, and request 2 reaches part 0, which reads back as 1. A single part
// answers to request 1 alone. Callers must not pass PartBits() back in as a request without
// swapping the two.
TEST_F(KeyTest, LatchOnAndOffMapBitsToParts) {
  struct Case {
    const char* what;
    int parts;
    bool on;
    std::uint32_t bits;
    // Applies to the rows that latch on. LatchOff takes no such flag and posts whenever it turns
    // something off.
    bool notify;
    std::vector<std::uint32_t> posted;
    std::uint32_t after;
  };
  // Each row acts on the key left by the row before it.
  const std::vector<Case> twoParts = {
      {"bit 1 turns part 1 on", 2, true, 1, true, {2}, 2},
      {"bit 2 turns part 0 on", 2, true, 2, true, {3}, 3},
      {"what is on stays on, nothing posted", 2, true, 3, true, {}, 3},
      {"bit 1 off turns part 1 off", 2, false, 1, true, {1}, 1},
      {"off on an off part posts nothing", 2, false, 1, true, {}, 1},
      {"both off", 2, false, 3, true, {0}, 0},
      {"on without notify posts nothing", 2, true, 3, false, {}, 3},
  };
  const std::vector<Case> onePart = {
      {"bit 1 turns the part on", 1, true, 1, true, {1}, 1},
      {"bit 2 means nothing on a single key", 1, false, 2, true, {}, 1},
      {"bit 1 off", 1, false, 1, true, {0}, 0},
      {"bit 2 on means nothing either", 1, true, 2, true, {}, 0},
  };
  for (const auto* table : {&twoParts, &onePart}) {
    // One key serves a whole table because each row's result is the next row's start; reordering
    // rows changes what they must expect.
    CSkinButton& key = Selector(table->front().parts, 2);
    for (const Case& c : *table) {
      const std::uint32_t before = key.PartBits();
      m_window.posts.clear();
      m_window.invalidated.clear();
      if (c.on) {
        key.LatchOn(m_window, c.bits, c.notify);
      } else {
        key.LatchOff(m_window, c.bits);
      }
      EXPECT_EQ(m_window.PostedBits(), c.posted) << c.what;
      EXPECT_EQ(key.PartBits(), c.after) << c.what;
      // The two sides compare as booleans: the list must be empty when the bits are unchanged and
      // must hold something when they differ.
      EXPECT_EQ(m_window.invalidated.empty(), before == c.after) << c.what << ": repaint exactly on a change";
    }
  }
}

TEST_F(KeyTest, LatchOffKeepsAHeldPartOn) {
  CSkinButton& key = Selector(1);
  Down(key, PartX(0, 1));
  key.LatchOff(m_window, 1);  // held, not latched: still on
  EXPECT_TRUE(key.IsPartOn(0));
  m_clock.AdvanceMs(300);
  Up(key, PartX(0, 1));
  // The three posts are the press, the LatchOff, which posts the unchanged bits because the part
  // is still held, and the release after 300 ms.
  EXPECT_EQ(m_window.PostedBits(), (std::vector<std::uint32_t>{1, 1, 0}));
}

TEST_F(KeyTest, DeactivateClearsPartsAndPostsOnlyWhenAskedAndSomethingWasOn) {
  struct Case {
    const char* what;
    bool latched;
    bool notify;
    std::vector<PostedCommand> posted;
  } const cases[] = {
      {"on, with notify: the number alone", true, true, {{kSelectorCommand, kSelectorNumber}}},
      {"on, without notify", true, false, {}},
      {"off, with notify", false, true, {}},
  };
  for (const Case& c : cases) {
    CSkinButton& key = Selector(2, 2);
    if (c.latched) key.LatchOn(m_window, 3, false);
    key.SetNoLatch(0, true);
    key.StartBlink(m_window, 150, 1850);
    // Drops anything the setup posted, so the comparison sees the deactivation alone.
    m_window.posts.clear();
    key.Deactivate(m_window, c.notify);
    EXPECT_EQ(m_window.posts, c.posted) << c.what;
    EXPECT_EQ(key.PartBits(), 0u) << c.what;
    EXPECT_EQ(key.State(), kKeyUp | kKeyInactive) << c.what;
    EXPECT_FALSE(key.IsBlinking()) << c.what;
    EXPECT_TRUE(key.IsInactive()) << c.what;
    key.Activate(m_window);
    // Activating brings back the plain up state; it does not restore the latches or the blinking
    // that deactivation ended.
    EXPECT_EQ(key.State(), kKeyUp) << c.what;
  }
}

TEST_F(KeyTest, HideDeactivatesWithNoticeAndActivateIfHiddenBringsItBack) {
  CSkinButton& key = Selector(1);
  key.LatchOn(m_window, 1, false);
  // Hiding goes through deactivation with notice, so the latched key reports itself off and a
  // listener does not keep a talk running for a key nobody can see.
  key.Hide(m_window);
  EXPECT_TRUE(key.IsHidden());
  EXPECT_FALSE(key.IsShown());
  EXPECT_EQ(m_window.posts, (std::vector<PostedCommand>{{kSelectorCommand, kSelectorNumber}}));
  key.Hide(m_window);  // already hidden: nothing more
  EXPECT_EQ(m_window.posts.size(), 1u);
  key.ActivateIfHidden(m_window);
  EXPECT_TRUE(key.IsShown());
  EXPECT_FALSE(key.IsInactive());
}

TEST_F(KeyTest, PictureOrPartCountOutOfRangeHitsNothing) {
  struct Case {
    const char* what;
    int picture;
    int parts;
  } const cases[] = {{"picture 6 of 6", 6, 1}, {"no parts", 0, 0}, {"four parts", 0, 4}, {"negative picture", -2, 1}};
  for (const Case& c : cases) {
    CSkinButton& key = Selector(1);
    key.SetPictureAndParts(c.picture, c.parts);
    EXPECT_FALSE(key.IsUsable()) << c.what;
    EXPECT_FALSE(key.OnMouse(m_window, MouseMessage::LeftButtonDown, 1, PartX(0, 1), kMiddleY, false)) << c.what;
    EXPECT_TRUE(m_window.posts.empty()) << c.what;
  }
}

// Function keys: created as the panel creates them.
TEST_F(KeyTest, FunctionKeysPostTheirCommandOnReleaseInside) {
  CSkinImage picture;
  picture.LoadImageResource(629, true, 100, 100, 5, 1);  // 30 x 30 frames
  CSkinButton& momentary = m_keys.emplace_back(m_settings);
  momentary.Create(&picture, 0, 0, 32905, HitShape::Ellipse, kFunctionKeyParameter, kStyleMomentary, 0, kKeyUp);
  // Unlike a selector, a function key posts nothing at the press; the command waits for a release
  // inside the key, so the user can still back out by dragging away.
  Down(momentary, 15, 15);
  EXPECT_EQ(momentary.State() & kKeyPressed, kKeyPressed);
  EXPECT_TRUE(m_window.posts.empty());
  Up(momentary, 15, 15);
  EXPECT_EQ(m_window.posts, (std::vector<PostedCommand>{{32905, kFunctionKeyParameter}}));
  // The pointer is still over the key after the click, so hover stays. After the release outside
  // further down, it is gone as well.
  EXPECT_EQ(momentary.State(), kKeyUp | kKeyHover);
  // The corner of the square lies outside the inscribed ellipse.
  EXPECT_FALSE(momentary.OnMouse(m_window, MouseMessage::LeftButtonDown, 1, 1, 1, false));
  // Released outside after being pressed: back up, no command.
  m_window.posts.clear();
  Down(momentary, 15, 15);
  Up(momentary, 100, 100);
  EXPECT_TRUE(m_window.posts.empty());
  EXPECT_EQ(momentary.State(), kKeyUp);

  // A two-command key posts its current pair, then flips to the other.
  CSkinButton& twoCommand = m_keys.emplace_back(m_settings);
  twoCommand.Create(&picture, 0, 0, 32771, HitShape::Rectangle, 32774, kStyleTwoCommand, 0, kKeyUp);
  // Two full clicks show both commands: the first posts 32771, the second 32774.
  for (int i = 0; i < 2; ++i) {
    Down(twoCommand, 5, 5);
    Up(twoCommand, 5, 5);
  }
  EXPECT_EQ(m_window.posts,
            (std::vector<PostedCommand>{{32771, kFunctionKeyParameter}, {32774, kFunctionKeyParameter}}));
  EXPECT_FALSE(twoCommand.IsTracking());  // maximize lets go of the mouse

  // A toggle key goes down and up on alternate clicks.
  CSkinButton& toggle = m_keys.emplace_back(m_settings);
  toggle.Create(&picture, 0, 0, 32881, HitShape::Rectangle, 32881, kStyleToggle, 0, kKeyUp);
  Down(toggle, 5, 5);
  Up(toggle, 5, 5);
  // The key stays down after a complete click; it takes the second click to bring it up.
  EXPECT_EQ(toggle.State() & (kKeyUp | kKeyPressed), kKeyPressed);
  Down(toggle, 5, 5);
  Up(toggle, 5, 5);
  EXPECT_EQ(toggle.State() & (kKeyUp | kKeyPressed), kKeyUp);
}

TEST_F(KeyTest, GroupPushToTalkMicrophonePostsBit16WhileHeld) {
  CSkinImage picture;
  picture.LoadImageResource(32880, true, 100, 100, 5, 2);
  CSkinButton& key = m_keys.emplace_back(m_settings);
  key.Create(&picture, 0, 0, kMicrophoneCommand, HitShape::Rectangle, kMicrophoneCommand, kStyleTwoCommand, 1, kKeyUp);
  // The key is created as a two-command key and then turned into a one-part selector. With noLatch
  // set, even this 50 ms press acts only while held, where a normal selector would have latched.
  // The low word stays the function key parameter and not a selector number.
  key.SetStyle(kStyleSelector);
  key.SetPictureAndParts(0, 1);
  key.SetNoLatch(0, true);
  key.SetNoLatch(1, true);
  Down(key, 15, 15);
  m_clock.AdvanceMs(50);
  Up(key, 15, 15);
  EXPECT_EQ(m_window.posts, (std::vector<PostedCommand>{{kMicrophoneCommand, kFunctionKeyParameter | 0x10000},
                                                        {kMicrophoneCommand, kFunctionKeyParameter}}));
}

class SliderTest : public SkinKeyFixture {
 protected:
  SliderTest() {
    m_knob.LoadImageResource(561, true, 100, 100, 5, 1);   // 13 x 20
    m_track.LoadImageResource(562, true, 100, 100, 2, 1);  // 71 x 21
  }
  CSkinButton& Slider(const CSkinImage& track) {
    CSkinButton& key = m_keys.emplace_back(m_settings);
    // The knob starts at 177 and the 71 wide track at 132, so the track ends at 203 and the 13
    // wide knob can travel 58, from 132 to 190.
    key.Create(&m_knob, 177, 12, 32903, HitShape::Rectangle, 0, kStyleSlider, 0, kKeyUp, &track, 132, 12);
    key.Place(0, 0, 0, 0);
    return key;
  }
  CSkinImage m_knob;
  CSkinImage m_track;
};

TEST_F(SliderTest, KnobIsPinnedToTheTrackAndPostsValuesFrom0To100) {
  CSkinButton& slider = Slider(m_track);
  ASSERT_EQ(slider.TrackClientRect().Width(), 71);
  ASSERT_EQ(slider.ClientRect().Width(), 13);
  // Each move shifts the knob by the distance from the previous mouse point, not to the pointer
  // itself. From 180 to 160 it goes 20 left, 177 to 157. After being pinned at 132 with the mouse
  // at -500, a move to -400 carries it right at once, though the pointer is still far left of the
  // track.
  Down(slider, 180, 20);
  struct Drag {
    int x;
    int knobLeft;
    std::uint32_t value;
  } const drags[] = {
      {160, 157, 43},   // 20 left: (157 - 132) x 100 / 58
      {-500, 132, 0},   // far left: pinned to the left end
      {-400, 190, 100}, // 100 right from there: pinned to the right end (203 - 13)
      {-429, 161, 50},  // 29 back
  };
  for (const Drag& d : drags) {
    m_window.posts.clear();
    Move(slider, d.x, 20, kMouseLeftButton);
    EXPECT_EQ(slider.ClientRect().left, d.knobLeft) << d.x;
    ASSERT_EQ(m_window.posts.size(), 1u) << d.x;
    EXPECT_EQ(m_window.posts[0], (PostedCommand{32903, d.value})) << d.x;
    EXPECT_EQ(slider.ClientRect().Width(), 13);
    // Dragging must move the design rectangle along with the client one, or a later layout from
    // the design position would put the knob back.
    EXPECT_EQ(slider.DesignRect(), slider.ClientRect());
  }
  m_window.posts.clear();
  Move(slider, -429, 20, kMouseLeftButton);  // the same point again: nothing
  EXPECT_TRUE(m_window.posts.empty());
  // The release far outside still ends the drag and posts the knob's value, 50, without moving it
  // to the pointer.
  Up(slider, 500, 500);
  EXPECT_EQ(m_window.posts, (std::vector<PostedCommand>{{32903, 50}}));
  EXPECT_EQ(slider.State(), kKeyUp);
  EXPECT_FALSE(slider.IsTracking());
}

TEST_F(SliderTest, KnobAsWideAsItsTrackPostsZero) {
  // Using the knob's own image as the track leaves a travel of 13 - 13 = 0, which the value
  // calculation must not divide by; the value is 0 instead.
  CSkinButton& slider = Slider(m_knob);
  ASSERT_EQ(slider.TrackClientRect().Width(), slider.ClientRect().Width());
  Down(slider, 180, 20);
  Move(slider, 150, 20, kMouseLeftButton);
  Up(slider, 180, 20);
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(m_window.posts.empty());
  for (const PostedCommand& post : m_window.posts) EXPECT_EQ(post, (PostedCommand{32903, 0}));
}

TEST_F(KeyTest, BlinkStartsLitAndFollowsItsPhases) {
  CSkinButton& key = Selector(1);
  // The cycle is 150 ms lit and 1850 ms dark, 2000 ms in all. Starting does not light the key by
  // itself; the first tick does. At 150 ms it goes dark, and at 40 ticks, 2000 ms, the next cycle
  // begins lit.
  key.StartBlink(m_window, 150, 1850);
  EXPECT_FALSE(key.BlinkPhase());
  // Elapsed after each 50 ms tick -> phase.
  struct Tick {
    int ticks;
    bool lit;
  } const ticks[] = {{1, true}, {2, true}, {3, false}, {39, false}, {40, true}, {42, true}, {43, false}};
  // Carries on from row to row, because the tick numbers count from the start of the blink and not
  // from the row before.
  int done = 0;
  for (const Tick& t : ticks) {
    for (; done < t.ticks; ++done) key.BlinkTick(m_window, 50);
    EXPECT_EQ(key.BlinkPhase(), t.lit) << t.ticks * 50 << " ms";
  }
  // Stopping leaves the key dark at the next tick.
  key.StartBlink(m_window, 0, 0);
  key.BlinkTick(m_window, 50);
  key.BlinkTick(m_window, 50);
  key.StartBlink(m_window, 150, 1850);
  key.BlinkTick(m_window, 50);
  EXPECT_TRUE(key.BlinkPhase());
  // A dark time of 0 stops the blink as well, but the lit phase stays until the next tick, which
  // clears it and asks for one repaint.
  key.StartBlink(m_window, 150, 0);
  EXPECT_FALSE(key.IsBlinking());
  m_window.invalidated.clear();
  key.BlinkTick(m_window, 50);
  EXPECT_FALSE(key.BlinkPhase());
  EXPECT_EQ(m_window.invalidated.size(), 1u);
}

TEST_F(KeyTest, ColourSettersTakeSharedDefaultsAndRepaintInTheMainWindow) {
  // The colour setters take no window, so their repaints go to the main window set in the
  // settings. A separate recorder keeps them apart from the fixture's own window.
  CRecordingKeyWindow main;
  m_settings.SetMainWindow(&main);
  m_settings.SetDefaultColours(0xFFFFFF, 0xFA5A28);
  m_settings.SetDefaultInactiveColours(0x808080, 0x202020);
  CSkinButton& key = Selector(1);
  // 0 stands for the shared default, so black cannot be asked for this way. Both colours change in
  // one call and cause one repaint.
  key.SetColours(0, 0);
  EXPECT_EQ(key.TextColour(), 0xFFFFFFu);
  EXPECT_EQ(key.BackgroundColour(), 0xFA5A28u);
  EXPECT_EQ(main.invalidated.size(), 1u);
  key.SetColours(0xFFFFFF, 0xFA5A28);  // unchanged: no repaint
  EXPECT_EQ(main.invalidated.size(), 1u);
  key.SetReversed(true);
  EXPECT_EQ(main.invalidated.size(), 2u);
  key.SetInactiveColours(0, 0x123456);
  EXPECT_EQ(key.InactiveTextColour(), 0x808080u);
  EXPECT_EQ(key.InactiveBackgroundColour(), 0x123456u);
  key.SetInactiveColours(0x111111, 0xFFFFFFFF);  // -1 keeps the background
  EXPECT_EQ(key.InactiveTextColour(), 0x111111u);
  EXPECT_EQ(key.InactiveBackgroundColour(), 0x123456u);
  // The key is active, so changing its inactive colours asks for no repaint and the count stays at
  // 2.
  EXPECT_EQ(main.invalidated.size(), 2u);
}

}  // namespace
}  // namespace orun::test
