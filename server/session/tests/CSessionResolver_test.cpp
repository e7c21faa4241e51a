/*
 * Checks how talk and listen requests turn into the sources a listener hears. A test sets the
 * configuration, connects the clients, makes requests and runs passes until the world settles;
 * then it reads the mixer's copy, the plan, the gains or the queued messages. The routing rules
 * sit in one table of cases, and the tests after it cover pass timing, gains and shifts,
 * notifications and the quiet pass. Requests take effect in a pass, so a result may not be read
 * before one has run.
 */
#include "server/session/CSessionResolver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/records/LabelRecord.h"
#include "server/session/SessionMessages.h"
#include "server/session/tests/ResolutionTestSupport.h"

namespace orun {
namespace {

using test::CResolutionWorld;
using test::DrainQueue;
using test::kPanel;
using test::kRtsTrunk;
using test::kSip;

// Clients of every case: 0..4 are panels unless the case changes a type.
using namespace test::clients;

using WorldStep = std::function<void(CResolutionWorld&)>;
const WorldStep kNothing = [](CResolutionWorld&) {};

// hears is compared as an ordered list, and an empty one means the listener has no source. before
// touches a world without connected clients, act one that has settled.
struct ResolutionCase {
  const char* name;
  WorldStep before;  // configuration, before the clients connect
  WorldStep act;
  int listener;
  std::vector<int> hears;
};

const std::vector<ResolutionCase>& Cases() {
  static const std::vector<ResolutionCase> cases = {
      {"party line: a listener hears its talker",
       kNothing, [](CResolutionWorld& w) { w.Talk(A, w.pl[0]); w.Listen(B, w.pl[0]); }, B, {A}},
      {"party line: the talker hears nobody",
       kNothing, [](CResolutionWorld& w) { w.Talk(A, w.pl[0]); w.Listen(B, w.pl[0]); }, A, {}},
      {"party line: a listener that talks too never hears itself",
       kNothing, [](CResolutionWorld& w) { w.Talk(A, w.pl[0]); w.Talk(B, w.pl[0]); w.Listen(B, w.pl[0]); }, B, {A}},
      {"party line: even an RTS trunk does not hear itself on a party line",
       [](CResolutionWorld& w) { w.SetType(B, kRtsTrunk); },
       [](CResolutionWorld& w) { w.Talk(A, w.pl[0]); w.Talk(B, w.pl[0]); w.Listen(B, w.pl[0]); },
       B, {A}},
      {"party line: listening to another party line hears nothing",
       kNothing, [](CResolutionWorld& w) { w.Talk(A, w.pl[0]); w.Listen(B, w.pl[1]); }, B, {}},
      {"direct talk reaches the target", kNothing, [](CResolutionWorld& w) { w.Talk(A, w.Id(B)); }, B, {A}},
      {"direct talk: the talker hears nothing back", kNothing, [](CResolutionWorld& w) { w.Talk(A, w.Id(B)); }, A, {}},
      {"listening to a client hears it", kNothing, [](CResolutionWorld& w) { w.Listen(B, w.Id(C)); }, B, {C}},
      {"listening to itself: mix-minus takes a panel out", kNothing, [](CResolutionWorld& w) { w.Listen(A, w.Id(A)); }, A, {}},
      {"listening to itself: an RTS trunk hears itself",
       [](CResolutionWorld& w) { w.SetType(A, kRtsTrunk); }, [](CResolutionWorld& w) { w.Listen(A, w.Id(A)); }, A, {A}},
      {"talking to its own label hears itself", kNothing, [](CResolutionWorld& w) { w.Talk(A, w.Id(A)); }, A, {A}},
      {"forced listen of itself hears itself",
       kNothing, [](CResolutionWorld& w) { w.configuration->Memberships().Listen(ListenSet::Forced, A)->SetBit(A); w.Listen(A, w.Id(A)); },
       A, {A}},
      {"forced listen of another client is heard without a request",
       [](CResolutionWorld& w) { w.configuration->Memberships().Listen(ListenSet::Forced, B)->SetBit(C); }, kNothing, B, {C}},
      {"blocked listen is never heard, also when it talks directly",
       kNothing, [](CResolutionWorld& w) {
         // B has two possible sources here: A talks to it directly and C reaches it over the party
         // line. Blocking A must remove A alone, so C is left.
         w.configuration->Memberships().Listen(ListenSet::Blocked, B)->SetBit(A);
         w.Talk(A, w.Id(B));
         w.Talk(C, w.pl[0]);
         w.Listen(B, w.pl[0]);
       },
       B, {C}},
      {"IFB destination with a direct talker hears only that talker",
       kNothing, [](CResolutionWorld& w) {
         // C would reach B over the party line, but while A talks to B directly the flag leaves
         // only A. The next case drops A's talk and expects C, so the flag alone silences nothing.
         w.configuration->SetLabelFlagB(w.Id(B), kIfbDestination, true);
         w.Talk(C, w.pl[0]);
         w.Listen(B, w.pl[0]);
         w.Talk(A, w.Id(B));
       },
       B, {A}},
      {"IFB destination without a direct talker hears its party line",
       kNothing, [](CResolutionWorld& w) {
         w.configuration->SetLabelFlagB(w.Id(B), kIfbDestination, true);
         w.Talk(C, w.pl[0]);
         w.Listen(B, w.pl[0]);
       },
       B, {C}},
      {"fixed-group talk reaches every other member",
       kNothing, [](CResolutionWorld& w) {
         // C makes no listen request: membership alone brings A's talk to it.
         for (int m : {A, B, C}) w.configuration->Memberships().FixedGroup(w.fixedGroup)->SetBit(static_cast<std::uint16_t>(m));
         w.Talk(A, w.fixedGroupLabel);
       },
       C, {A}},
      {"fixed-group talk: the talker is not its own target",
       kNothing, [](CResolutionWorld& w) {
         for (int m : {A, B}) w.configuration->Memberships().FixedGroup(w.fixedGroup)->SetBit(static_cast<std::uint16_t>(m));
         w.Talk(A, w.fixedGroupLabel);
       },
       A, {}},
      {"fixed-group listen hears every other member",
       kNothing, [](CResolutionWorld& w) {
         // Nobody talks in this case. Listening to the group makes its other members sources, so B
         // gets A and C but not itself.
         for (int m : {A, B, C}) w.configuration->Memberships().FixedGroup(w.fixedGroup)->SetBit(static_cast<std::uint16_t>(m));
         w.Listen(B, w.fixedGroupLabel);
       },
       B, {A, C}},
      {"client label with party-line operation: talk reaches its listeners, not the client",
       kNothing, [](CResolutionWorld& w) {
         // With this flag D's label works like a party line: A talks on it, B listens on it, and B
         // hears A rather than D. Without the flag, listening to a client's label makes that
         // client the source.
         w.configuration->SetLabelFlagB(w.Id(D), kAppendDescriptionToMemberSelectorName, true);
         w.Talk(A, w.Id(D));
         w.Listen(B, w.Id(D));
       },
       B, {A}},
      {"client label with party-line operation: the client itself hears nothing",
       kNothing, [](CResolutionWorld& w) {
         w.configuration->SetLabelFlagB(w.Id(D), kAppendDescriptionToMemberSelectorName, true);
         w.Talk(A, w.Id(D));
       },
       D, {}},
      {"talk off again leaves nothing",
       kNothing, [](CResolutionWorld& w) {
         w.Talk(A, w.pl[0]);
         w.Listen(B, w.pl[0]);
         // Without this step the talk would be switched off before it was ever resolved, and the
         // case would not show that an existing route goes away.
         w.Settle();
         w.Talk(A, w.pl[0], false);
       },
       B, {}},
      {"a request whose label was deleted is skipped",
       kNothing, [](CResolutionWorld& w) {
         w.Talk(A, w.pl[0]);
         w.Listen(B, w.pl[0]);
         w.Settle();
         ASSERT_TRUE(w.configuration->DeleteLabel(w.pl[0]));
         // Raising the flags by hand makes both sessions resolve their requests again, now that
         // the requests name a label that is gone.
         w.Session(A).TalkChanged().store(1);
         w.Session(B).ListenChanged().store(1);
       },
       B, {}},
  };
  return cases;
}

TEST(SessionResolver, MixSetsFollowTheRequestsAndTheConfiguration) {
  for (const ResolutionCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    CResolutionWorld world;
    c.before(world);
    world.ConnectAll();
    world.Settle();
    c.act(world);
    world.Settle();
    EXPECT_EQ(world.MixerSources(c.listener), c.hears);
    // The mixer's copy is the session's own set, handed over whole.
    EXPECT_TRUE(world.Session(c.listener).MixerMixSet() == world.Session(c.listener).MixSet());
  }
}

TEST(SessionResolver, ListenerOrderDoesNotMatterAndAChangeArrivesWithinTwoPasses) {
  // Talker 4 resolves after listener 1 in a pass, so the listener learns of
  // the new talker on the following pass.
  CResolutionWorld world;
  world.ConnectAll();
  world.Settle();
  world.Listen(B, world.pl[0]);
  world.Talk(4, world.pl[0]);
  // Two single passes in place of Settle, because the number of passes is what the test limits.
  EXPECT_EQ(world.pass.Run(), PassResult::Done);
  EXPECT_EQ(world.pass.Run(), PassResult::Done);
  EXPECT_EQ(world.MixerSources(B), std::vector<int>{4});
}

TEST(SessionResolver, TheLargerSelectorGainWinsForATalkerHeardTwice) {
  CResolutionWorld world;
  tagSelectorVolumeGains* gains = world.configuration->GetSelectorVolumeGainsRecord(B);
  gains->count = 2;
  // A is heard over the party line with gain 2 and over its own label with gain 0. It must appear
  // once as a source, with 2, the larger.
  gains->entries[0] = {world.pl[0], 2};
  gains->entries[1] = {static_cast<std::int16_t>(world.Id(A)), 0};
  world.ConnectAll();
  world.Listen(B, world.pl[0]);
  world.Listen(B, world.Id(A));
  world.Talk(A, world.pl[0]);
  world.Talk(A, world.Id(B));
  world.Settle();
  EXPECT_EQ(world.MixerSources(B), std::vector<int>{A});
  EXPECT_EQ(world.Session(B).MixerGain(A), 2);
  EXPECT_EQ(world.Session(B).MixerGain(C), kNoSelectorGain);
}

TEST(SessionResolver, ShiftsComeFromTheSystemAndTheClientSettings) {
  CResolutionWorld world;
  // Signed steps go in as unsigned bytes: -1 is stored as 255 and must count as -1 again. The
  // output shift is the sum of the system's and the client's step, -1 + 3 = 2. The system's output
  // step does not enter the input shift, which stays -2.
  world.configuration->System().Options().audioOutputLevelGainStep = static_cast<std::uint8_t>(-1);
  world.configuration->AudioSettings().Get(B)->outputLevelGainStep = 3;
  world.configuration->AudioSettings().Get(B)->inputLevelGainStep = static_cast<std::uint8_t>(-2);
  world.ConnectAll();
  world.Settle();
  EXPECT_EQ(world.Session(B).OutputShift().load(), 2);
  EXPECT_EQ(world.Session(B).InputShift().load(), -2);
}

// The mixer reads gains and shifts only from the plan a hand-over builds:
// a change of a shift alone must bring one about.
TEST(SessionResolver, AShiftChangeAloneIsHandedOverInTheMixersPlan) {
  CResolutionWorld world;
  tagSelectorVolumeGains* gains = world.configuration->GetSelectorVolumeGainsRecord(B);
  gains->count = 1;
  gains->entries[0] = {world.pl[0], 2};
  world.ConnectAll();
  world.Talk(A, world.pl[0]);
  world.Listen(B, world.pl[0]);
  world.Settle();
  // Flattens B's plan into source and shift pairs followed by the output shift, so one comparison
  // covers all of it. {A, 2, output} is source A with selector gain 2 plus input shift 0.
  auto planOfB = [&] {
    const ListenerPlan& plan = world.sessions.MixPlan().Listener(B);
    std::vector<int> heard;
    for (std::uint16_t i = 0; i < plan.count; ++i) {
      heard.push_back(world.sessions.MixPlan().SourcesOf(plan)[i].source);
      heard.push_back(world.sessions.MixPlan().SourcesOf(plan)[i].shift);
    }
    heard.push_back(plan.outputShift);
    return heard;
  };
  const int output = world.Session(B).OutputShift().load();
  EXPECT_EQ(planOfB(), (std::vector<int>{A, 2, output}));

  // The rows build on each other: the first raises A's input step to 1, giving 2 + 1 = 3, and the
  // second still expects 3 while the output shift grows by 2.
  const struct {
    const char* name;
    WorldStep change;
    std::vector<int> plan;
  } cases[] = {
      {"the talker's input shift", [](CResolutionWorld& w) { w.configuration->AudioSettings().Get(A)->inputLevelGainStep = 1; },
       {A, 3, output}},
      {"the listener's output shift",
       [](CResolutionWorld& w) { w.configuration->AudioSettings().Get(B)->outputLevelGainStep += 2; }, {A, 3, output + 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(world);
    // The change was written straight into the settings, so the flags are raised by hand. A holds
    // the input shift and B the output shift, so both must resolve.
    world.Session(A).ResolveAudio().store(1);
    world.Session(B).ResolveAudio().store(1);
    world.Session(B).ListenChanged().store(1);
    EXPECT_EQ(world.pass.Run(), PassResult::Done);
    EXPECT_EQ(world.pass.LastHandover(), MixHandoverResult::HandedOver);
    EXPECT_EQ(planOfB(), c.plan);
    world.Settle();
  }
}

TEST(SessionResolver, TalkIndicationsFollowTheTargetType) {
  CResolutionWorld world;
  world.SetType(C, kSip);
  world.ConnectAll();
  world.Settle();
  // Empties the queue first, so the later drain shows only what came after this point.
  DrainQueue(world.Session(B).Queue());
  EXPECT_FALSE(world.Session(A).Audio().IsReceiveEnabled()) << "a quiet panel is not decoded";
  EXPECT_TRUE(world.Session(C).Audio().IsReceiveEnabled()) << "a SIP client is decoded always";

  world.Talk(A, world.Id(B));
  world.Talk(A, world.Id(C));
  world.Settle();
  EXPECT_TRUE(world.Session(A).Audio().IsReceiveEnabled());
  // The same kind of talk acts differently per target: the SIP client C gets an interface
  // activation request, the panel B a message in its queue.
  EXPECT_TRUE(world.Session(C).IsInterfaceActivationRequested());
  auto ids = [](const std::vector<test::QueuedMessage>& messages) {
    std::vector<std::uint16_t> out;
    for (const auto& m : messages) out.push_back(m.id);
    return out;
  };
  const auto on = ids(DrainQueue(world.Session(B).Queue()));
  EXPECT_NE(std::find(on.begin(), on.end(), session_message::kCallNotificationOn), on.end());

  world.Talk(A, world.Id(B), false);
  world.Talk(A, world.Id(C), false);
  world.Settle();
  EXPECT_FALSE(world.Session(A).Audio().IsReceiveEnabled());
  EXPECT_FALSE(world.Session(C).IsInterfaceActivationRequested());
  const auto off = ids(DrainQueue(world.Session(B).Queue()));
  EXPECT_NE(std::find(off.begin(), off.end(), session_message::kCallNotificationOff), off.end());
}

TEST(SessionResolver, AnRtsTrunkTalkerSendsNoCallNotification) {
  CResolutionWorld world;
  world.SetType(A, kRtsTrunk);
  world.ConnectAll();
  world.Settle();
  DrainQueue(world.Session(B).Queue());
  world.Talk(A, world.Id(B));
  world.Settle();
  // Shows that the talk did arrive, so the missing notification is down to A's type and not to a
  // missing route.
  EXPECT_EQ(world.MixerSources(B), std::vector<int>{A});
  for (const auto& m : DrainQueue(world.Session(B).Queue())) EXPECT_NE(m.id, session_message::kCallNotificationOn);
}

TEST(SessionResolver, AQuietPassChangesNothingAndHandsNothingOver) {
  CResolutionWorld world;
  world.ConnectAll();
  world.Talk(A, world.pl[0]);
  world.Listen(B, world.pl[0]);
  world.Settle();
  // An extra pass with no request since Settle: it still ends with Done, but there is no new mix
  // set or plan to pass on.
  EXPECT_EQ(world.pass.Run(), PassResult::Done);
  EXPECT_EQ(world.pass.LastHandover(), MixHandoverResult::NothingToHandOver);
  EXPECT_FALSE(world.AnyFlagUp());
}

}  // namespace
}  // namespace orun
