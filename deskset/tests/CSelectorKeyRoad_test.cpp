/*
 * Feeds selector commands to the road and checks the talk and listen requests, audio and video
 * calls, counts and label sets that result. A command carries a selector number and the new part
 * bits; what the road sends depends on how those bits differ from its stored state byte and on the
 * key's type. The talk counts in turn switch streaming and speaker dimming. Some tests hand the
 * command over directly, others latch keys in the view and let Pump deliver what they posted. The
 * recordings pile up, so tests clear them before the step they judge.
 */
#include "deskset/CSelectorKeyRoad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "deskset/SelectorInfoWord.h"
#include "deskset/tests/SelectorFixture.h"

namespace orun {
namespace {

using test::CSelectorRig;
using Strings = std::vector<std::string>;

// The selector sits in the low 16 bits and the part bits start at bit 16, so Command(1, 3) is
// 0x30001.
constexpr std::uint32_t Command(int selector, std::uint32_t bits) {
  return static_cast<std::uint32_t>(selector) | bits << 16;
}

// Selector 0 made a key of the given type for label 10001 (Bob, online).
struct KeyRoadRig : CSelectorRig {
  explicit KeyRoadRig(bool groupPushToTalk = false) : CSelectorRig(groupPushToTalk) {
    AddLabel(10001, 0, 0, 0, 1, 10, "Bob");
    AddLabel(10002, 0, 0, 1, 0, 0, "Crew");
    AddLabel(10003, 0, 0, 0, 3, 150, "Camera");
  }
  // Type 3 is the split key and gets two parts; the other types get one. Calling this again for
  // the same selector changes its label and type but leaves the road's state byte and counts
  // alone, which later tests use to change a key under its latch.
  void MakeKey(int selector, std::int16_t label, std::uint8_t type, bool noDim = false) {
    const int k = kFirst + selector;
    view.SetUserValue(k, SelectorInfoWord{label, type, noDim}.Pack());
    view.SetPictureAndParts(k, type == 3 ? 2 : 0, type == 3 ? 2 : 1);
    view.ActivateKey(k);
  }
  // Drops the recordings only. State bytes, counts and label sets stay, so a test can build up a
  // state first and then look at a single step.
  void Forget() {
    session.requests.clear();
    audio.calls.clear();
    video.calls.clear();
  }
};

TEST(SelectorKeyRoad, SendsTalkAndListenChangesByTypeAndBits) {
  // The stored value is the state before the step and bits the state after it. On a split key bit
  // 1 is listen and bit 2 is talk, while on a talk key bit 1 is the talk. Requests carry the label
  // low byte first: 10001 is 0x2711, hence "11 27".
  struct Case {
    const char* what;
    std::uint8_t type;
    bool noDim;
    std::uint32_t stored, bits;
    Strings requests;
    int talks, dimmingTalks;
    bool talkOn, listenOn, talkLabel, listenLabel;
    Strings audio;
  } const cases[] = {
      {"talk key on", 1, false, 0, 1, {"5000 11 27 00 00"}, 1, 1, true, false, true, false,
       {"stream on", "dim on"}},
      {"talk key off", 1, false, 1, 0, {"5001 11 27 00 00"}, 0, 0, false, false, false, false,
       {"stream off", "dim off"}},
      {"talk key without dimming", 1, true, 0, 1, {"5000 11 27 00 00"}, 1, 0, true, false, true, false, {"stream on"}},
      {"talk key, part 1 means nothing", 1, false, 0, 2, {}, 0, 0, false, false, false, false, {}},
      {"listen key on", 2, false, 0, 1, {"5002 11 27 00 00"}, 0, 0, false, true, false, true, {}},
      {"listen key off", 2, false, 1, 0, {"5003 11 27 00 00"}, 0, 0, false, false, false, false, {}},
      {"split key, listen zone", 3, false, 0, 1, {"5002 11 27 00 00"}, 0, 0, false, true, false, true, {}},
      {"split key, talk zone", 3, false, 0, 2, {"5000 11 27 00 00"}, 1, 1, true, false, true, false,
       {"stream on", "dim on"}},
      {"split key, both (centre zone)", 3, false, 0, 3, {"5000 11 27 00 00", "5002 11 27 00 00"}, 1, 1, true, true,
       true, true, {"stream on", "dim on"}},
      {"split key, talk off keeps listen", 3, false, 3, 1, {"5001 11 27 00 00"}, 0, 0, false, true, false, true,
       {"stream off", "dim off"}},
      {"unchanged bits", 1, false, 1, 1, {}, 1, 1, true, false, true, false, {}},
      {"a type that talks to nobody", 4, false, 0, 3, {}, 0, 0, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyRoadRig rig;
    rig.MakeKey(0, 10001, c.type, c.noDim);
    // The earlier state is reached through a real command, so its counts and label bits exist too.
    // With 3 stored and 1 sent, only bit 2 differs, and the split key sends just its talk off,
    // 5001.
    if (c.stored != 0) {
      ASSERT_TRUE(rig.road.OnSelectorCommand(Command(0, c.stored)));
    }
    rig.Forget();
    ASSERT_TRUE(rig.road.OnSelectorCommand(Command(0, c.bits)));
    EXPECT_EQ(rig.session.requests, c.requests);
    // The new bits are recorded even where nothing is sent, as with type 4 and bits 3.
    EXPECT_EQ(rig.road.StateByte(0), c.bits);
    EXPECT_EQ(rig.road.TalkCount(), c.talks);
    EXPECT_EQ(rig.road.DimmingTalkCount(), c.dimmingTalks);
    EXPECT_EQ(rig.road.IsTalkOn(0), c.talkOn);
    EXPECT_EQ(rig.road.IsListenOn(0), c.listenOn);
    // Label sets are indexed by the label minus 10000, so 10001 is bit 1.
    EXPECT_EQ(rig.session.sets.TestBit(PanelBitSet::Talk, 1), c.talkLabel);
    EXPECT_EQ(rig.session.sets.TestBit(PanelBitSet::Listen, 1), c.listenLabel);
    EXPECT_EQ(rig.audio.calls, c.audio);
  }
}

TEST(SelectorKeyRoad, StreamingFollowsEveryTalkAndDimmingOnlyTheDimmingOnes) {
  KeyRoadRig rig;
  rig.MakeKey(0, 10001, 1, true);   // NO_SPEAKER_DIM
  rig.MakeKey(1, 10002, 1, false);
  // The first talk takes the talk count from 0 to 1 and starts the stream. The second leaves the
  // stream as it is and takes the dimming count from 0 to 1, so each switch is recorded once.
  rig.road.OnSelectorCommand(Command(0, 1));
  rig.road.OnSelectorCommand(Command(1, 1));
  EXPECT_EQ(rig.audio.calls, (Strings{"stream on", "dim on"}));
  EXPECT_EQ(rig.view.Key(3).PairIndex(), 0);  // microphone key face 1004
  rig.audio.calls.clear();
  rig.road.OnSelectorCommand(Command(1, 0));
  EXPECT_EQ(rig.audio.calls, (Strings{"dim off"}));
  rig.road.OnSelectorCommand(Command(0, 0));
  EXPECT_EQ(rig.audio.calls, (Strings{"dim off", "stream off"}));
  EXPECT_EQ(rig.view.Key(3).PairIndex(), 1);  // face 1005
  EXPECT_EQ(rig.road.TalkCount(), 0);
}

TEST(SelectorKeyRoad, WithoutACapturePathNothingStreams) {
  KeyRoadRig rig;
  // Dimming hangs on its own count and not on the stream, so it still comes on here.
  rig.audio.capturePath = false;
  rig.MakeKey(0, 10001, 1);
  rig.road.OnSelectorCommand(Command(0, 1));
  EXPECT_EQ(rig.audio.calls, (Strings{"dim on"}));
}

TEST(SelectorKeyRoad, AListenOnAVideoSourcePlaysItsVideoInsteadOfAskingForAudio) {
  KeyRoadRig rig;
  rig.MakeKey(0, 10003, 2);
  rig.video.loaded = true;
  rig.road.OnSelectorCommand(Command(0, 1));
  rig.road.OnSelectorCommand(Command(0, 0));
  EXPECT_EQ(rig.video.calls, (Strings{"start 3", "stop 3"}));
  EXPECT_TRUE(rig.session.requests.empty());
  // Without the video library the listen is an ordinary one.
  rig.video.loaded = false;
  // The bits went back to 0 above, so this 1 is a change again and gets handled anew.
  rig.road.OnSelectorCommand(Command(0, 1));
  EXPECT_EQ(rig.session.requests, (Strings{"5002 13 27 00 00"}));
}

TEST(SelectorKeyRoad, SuppressedSendsKeepCountsAndSetsButSendNothing) {
  KeyRoadRig rig;
  rig.MakeKey(0, 10001, 3);
  rig.MakeKey(1, 10003, 2);
  rig.video.loaded = true;
  // Suppression holds back the video start as well as the requests, while the bookkeeping runs as
  // usual.
  rig.road.SetSendSuppressed(true);
  rig.road.OnSelectorCommand(Command(0, 3));
  rig.road.OnSelectorCommand(Command(1, 1));
  EXPECT_TRUE(rig.session.requests.empty());
  EXPECT_TRUE(rig.video.calls.empty());
  EXPECT_EQ(rig.road.TalkCount(), 1);
  EXPECT_TRUE(rig.session.sets.TestBit(PanelBitSet::Talk, 1));
  EXPECT_TRUE(rig.session.sets.TestBit(PanelBitSet::Listen, 1));
  EXPECT_TRUE(rig.session.sets.TestBit(PanelBitSet::Listen, 3));
}

TEST(SelectorKeyRoad, CountsNeverGoBelowZeroAndBadCommandsAreRefused) {
  KeyRoadRig rig;
  // A listen key relocated under a talk key's latch releases a talk never counted.
  rig.MakeKey(0, 10002, 2);
  rig.road.OnSelectorCommand(Command(0, 1));
  rig.MakeKey(0, 10002, 1);
  // The talk count is 0 here because the latch was counted as a listen, so the release has to stop
  // at 0. The listen bit of label 10002 also stays set, and the end of this test finds it.
  rig.road.OnSelectorCommand(Command(0, 0));
  // A talk counted without dimming, released as a dimming one.
  rig.MakeKey(1, 10001, 1, true);
  rig.road.OnSelectorCommand(Command(1, 1));
  rig.MakeKey(1, 10001, 1, false);
  rig.road.OnSelectorCommand(Command(1, 0));
  EXPECT_EQ(rig.road.TalkCount(), 0);
  EXPECT_EQ(rig.road.DimmingTalkCount(), 0);
  // Turning the key on once more lifts both counts from exactly 0 to 1, so no hidden debt was left
  // by the uneven releases.
  rig.road.OnSelectorCommand(Command(1, 1));
  EXPECT_EQ(rig.road.TalkCount(), 1);
  EXPECT_EQ(rig.road.DimmingTalkCount(), 1);

  // Selectors that are no key in use.
  for (std::uint32_t selector : {2u, 1099u, 1100u, 0xFFFFu}) {
    EXPECT_FALSE(rig.road.OnSelectorCommand(Command(static_cast<int>(selector), 1))) << selector;
  }
  // A label outside 10000-29999 is sent as it is but indexes no label set.
  rig.MakeKey(2, 9999, 3);
  rig.session.requests.clear();
  EXPECT_TRUE(rig.road.OnSelectorCommand(Command(2, 3)));
  EXPECT_EQ(rig.session.requests, (Strings{"5000 0f 27 00 00", "5002 0f 27 00 00"}));
  // Taking a bit also clears it: the second call starts from 0 again and gets -1, meaning none
  // left. That also shows label 9999 set no listen bit.
  EXPECT_EQ(rig.session.sets.TakeNextSetBit(PanelBitSet::Listen, 0), 2);  // the relocated key's label
  EXPECT_EQ(rig.session.sets.TakeNextSetBit(PanelBitSet::Listen, 0), -1);
}

// Posted commands carry whatever a key or a stale post left, and keys change
// type under their latches: any parameter is taken or refused without harm
// and the counts never go below 0 (every key here dims, so both agree).
TEST(SelectorKeyRoad, RandomCommandsNeverDriveTheCountsBelowZero) {
  const char* replay = std::getenv("ORUN_TEST_SEED");  // replays a failure's seed
  const unsigned seed = replay ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device{}();
  SCOPED_TRACE("ORUN_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  KeyRoadRig rig;
  for (int s = 0; s < 8; ++s) rig.MakeKey(s, static_cast<std::int16_t>(10001 + s % 3), static_cast<std::uint8_t>(s % 5));
  for (int i = 0; i < 3000; ++i) {
    // About a quarter of the parameters are raw 32-bit values. The rest use selectors 0 to 9 with
    // bits 0 to 3, so 8 and 9 regularly hit selectors that are no key.
    const std::uint32_t parameter = random() % 4 == 0 ? static_cast<std::uint32_t>(random())
                                                      : Command(static_cast<int>(random() % 10), random() % 4);
    const int selector = static_cast<int>(parameter & 0xFFFF);
    EXPECT_EQ(rig.road.OnSelectorCommand(parameter), selector < 8);
    if (random() % 50 == 0) rig.road.OnMicrophoneKey({0, 8});
    // The noDim argument must stay at its default here, or the two counts would part and the
    // equality check below would fail.
    if (random() % 50 == 0) rig.MakeKey(static_cast<int>(random() % 8), 10002, static_cast<std::uint8_t>(random() % 4));
    (void)ApplyHotKeyCommand(rig.view, static_cast<int>(random() % 2000) - 500, random() % 2 == 0);
    // Delivers what the hot key's latch changes posted, so those commands are part of the state
    // checked next.
    rig.Pump();
    ASSERT_GE(rig.road.TalkCount(), 0);
    ASSERT_EQ(rig.road.DimmingTalkCount(), rig.road.TalkCount());
  }
}

TEST(SelectorKeyRoad, GroupPushToTalkSendsTheLatchedKeysWithTheMicrophoneKey) {
  KeyRoadRig rig(true);
  rig.MakeKey(0, 10001, 1);
  rig.MakeKey(1, 10002, 3);
  rig.MakeKey(2, 10003, 2);
  rig.view.LatchOn(CSelectorRig::kFirst + 0, 1);
  rig.view.LatchOn(CSelectorRig::kFirst + 1, 3);
  // In this mode the latch commands update the state bytes but send no request; sending waits for
  // the microphone key.
  rig.Pump();
  EXPECT_TRUE(rig.session.requests.empty());
  EXPECT_EQ(rig.road.StateByte(1), 3);

  const SelectorRange all{0, 3};
  rig.road.OnMicrophoneKey(all);
  // Requests go out in selector order, talk before listen within a key. Key 2 is not latched and
  // adds nothing.
  EXPECT_EQ(rig.session.requests, (Strings{"5000 11 27 00 00", "5000 12 27 00 00", "5002 12 27 00 00"}));
  // Both talking keys are of the dimming kind, yet group talk is expected to start the stream
  // without dimming the speakers.
  EXPECT_EQ(rig.audio.calls, (Strings{"stream on"}));
  EXPECT_EQ(rig.road.TalkCount(), 2);

  rig.Forget();
  rig.road.OnMicrophoneKey(all);
  EXPECT_EQ(rig.session.requests, (Strings{"5001 11 27 00 00", "5001 12 27 00 00", "5003 12 27 00 00"}));
  EXPECT_EQ(rig.audio.calls, (Strings{"stream off"}));
  EXPECT_EQ(rig.road.TalkCount(), 0);
  // The keys let go; the commands their release posts only record the bits.
  rig.session.requests.clear();
  rig.Pump();
  EXPECT_TRUE(rig.session.requests.empty());
  EXPECT_EQ(rig.Key(0).PartBits(), 0u);
  EXPECT_EQ(rig.Key(1).PartBits(), 0u);
  EXPECT_EQ(rig.road.StateByte(0), 0);
  EXPECT_EQ(rig.road.StateByte(1), 0);
}

TEST(SelectorKeyRoad, TheMicrophoneKeyAloneOnlySwitchesStreaming) {
  KeyRoadRig rig;
  rig.MakeKey(0, 10001, 1);
  // The talk stays latched throughout. The first microphone press stops its stream and the second
  // starts it again, with no request because nobody's talk or listen changed.
  rig.road.OnSelectorCommand(Command(0, 1));
  rig.Forget();
  rig.road.OnMicrophoneKey({0, 1});
  rig.road.OnMicrophoneKey({0, 1});
  EXPECT_EQ(rig.audio.calls, (Strings{"stream off", "stream on"}));
  EXPECT_TRUE(rig.session.requests.empty());
  // Without an audio graph the press has nothing to switch, so the two calls recorded above remain
  // the total.
  rig.audio.graph = false;
  rig.road.OnMicrophoneKey({0, 1});
  EXPECT_EQ(rig.audio.calls.size(), 2u);
}

}  // namespace
}  // namespace orun
