/*
 * Feeds events and clock steps to the activation logic and reads back the switching calls as one
 * string. Update takes the inputs and calls the target when a kind changes state, so repeated
 * inputs add nothing to the log. Talks and listens are separate states, and the voice activity
 * tests depend on time, which a manual clock moves.
 */
#include "server/session/CSelectorActivation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/records/ClientRecords.h"
#include "platform/Clock.h"

namespace orun {
namespace {

class CTarget final : public ISelectorActivationTarget {
 public:
  // Each call adds its sign and flags, so order and repeats both show: 1 stands for talks, 2 for
  // listens and 3 for both in one call.
  std::string log;
  void ActivateSelectors(int flags) override { log += "+" + std::to_string(flags); }
  void DeactivateSelectors(int flags) override { log += "-" + std::to_string(flags); }
};

class SelectorActivationTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProcessClock(&m_clock); }
  // m_clock dies with the fixture, so the process must not keep pointing to it.
  void TearDown() override { SetProcessClock(nullptr); }
  CManualClock m_clock{10000};
};

// One step: inputs, then the clock moves by advanceMs.
struct ActivationStep {
  // The log is compared after Update and before the clock moves, so advanceMs passes ahead of the
  // next step.
  SelectorActivationInputs inputs;
  std::uint64_t advanceMs;
  const char* expectedLogSoFar;
};

TEST_F(SelectorActivationTest, EventsSwitchSelectorsAsTheTableSays) {
  // The three flags after the event are, in order: other client online, voice present, logic input
  // on.
  const SelectorActivationInputs connect{kOnThisClientConnect, false, false, false};
  const SelectorActivationInputs otherOnline{kOnOtherClientDisconnect, true, false, false};
  const SelectorActivationInputs otherOffline{kOnOtherClientDisconnect, false, false, false};
  const SelectorActivationInputs inputOn{kOnLogicInputActivation, false, false, true};
  const SelectorActivationInputs inputOff{kOnLogicInputActivation, false, false, false};
  const SelectorActivationInputs dtmf{kOnDtmfToneDetection, true, true, true};
  struct Case {
    const char* name;
    std::vector<SelectorActivationInputs> inputs;
    const char* log;
  } cases[] = {
      {"connect activates once", {connect, connect, connect}, "+3"},
      {"other client offline activates, online deactivates", {otherOnline, otherOffline, otherOffline, otherOnline}, "+3-3"},
      {"logic input follows", {inputOff, inputOn, inputOn, inputOff, inputOn}, "+3-3+3"},
      {"dtmf and unknown events do nothing", {dtmf, {9, true, true, true}}, ""},
  };
  for (const Case& c : cases) {
    CSelectorActivation activation;
    CTarget target;
    for (const auto& inputs : c.inputs) activation.Update(inputs, target);
    EXPECT_EQ(target.log, c.log) << c.name;
  }
}

TEST_F(SelectorActivationTest, VoiceActivityKeepsTalksForHalfASecondAfterSilence) {
  const SelectorActivationInputs voice{kOnVoiceActivityDetection, false, true, false};
  const SelectorActivationInputs silence{kOnVoiceActivityDetection, false, false, false};
  const ActivationStep steps[] = {
      {silence, 100, "+2"},    // listens on at once, no talk yet
      {voice, 100, "+2+1"},    // voice: talks on
      {silence, 300, "+2+1"},  // silence starts the 500 ms off-delay
      {silence, 199, "+2+1"},  // 300 ms: still on
      {silence, 1, "+2+1"},    // 499 ms
      {silence, 0, "+2+1-1"},  // 500 ms: talks off, listens stay on
      {silence, 1000, "+2+1-1"}, {voice, 0, "+2+1-1+1"},
  };
  // One object runs through all the steps. The silence begins at 200 ms on this timeline, so the
  // checks fall at 500, 699 and 700 ms, which pins the delay to 500 ms exactly.
  CSelectorActivation activation;
  CTarget target;
  int i = 0;
  for (const ActivationStep& step : steps) {
    activation.Update(step.inputs, target);
    EXPECT_EQ(target.log, step.expectedLogSoFar) << "step " << i++;
    m_clock.AdvanceMs(step.advanceMs);
  }
  EXPECT_TRUE(activation.IsListenActivated());
}

TEST_F(SelectorActivationTest, VoiceReturningWithinTheDelayGivesTheNextSilenceItsWholeDelay) {
  const SelectorActivationInputs voice{kOnVoiceActivityDetection, false, true, false};
  const SelectorActivationInputs silence{kOnVoiceActivityDetection, false, false, false};
  CSelectorActivation activation;
  CTarget target;
  activation.Update(voice, target);
  activation.Update(silence, target);  // off-delay starts
  m_clock.AdvanceMs(400);
  activation.Update(voice, target);    // voice is back: the delay is void
  EXPECT_FALSE(activation.IsOffDelayRunning());
  activation.Update(silence, target);  // a new silence
  m_clock.AdvanceMs(400);
  activation.Update(silence, target);
  EXPECT_TRUE(activation.IsTalkActivated()) << "800 ms after the first silence, 400 ms after the second";
  // Takes the second silence from 400 to 500 ms, where its own delay ends.
  m_clock.AdvanceMs(100);
  activation.Update(silence, target);
  EXPECT_FALSE(activation.IsTalkActivated());
}

TEST_F(SelectorActivationTest, ReapplySwitchesEachActivatedKindOffAndOn) {
  CSelectorActivation activation;
  CTarget target;
  // Neither kind is activated yet, so there is nothing to switch.
  activation.Reapply(target);
  EXPECT_EQ(target.log, "");
  activation.Update({kOnThisClientConnect, false, false, false}, target);
  activation.Reapply(target);
  // The +3 comes from the connect; Reapply then switches talks off and on before it does the same
  // for listens.
  EXPECT_EQ(target.log, "+3-1+1-2+2");
  // Reset gets no target, so it clears the states without a switching call.
  activation.Reset();
  EXPECT_FALSE(activation.IsTalkActivated());
  EXPECT_FALSE(activation.IsListenActivated());
}

}  // namespace
}  // namespace orun
