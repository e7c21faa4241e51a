/*
 * Plays a session's prompts and checks what each player then holds: its file, its repeat period,
 * its place in the shared source list and the clients it goes to. The fixture writes a short wave
 * for the system sounds into a temporary folder and adds five clients, of which client 0 has SIP
 * options and the others panel options. Most checks need no mixer, since a play shows at once in
 * the source and the list. The last test runs a real mixer thread over the same kind of list while
 * a prompt is reloaded again and again.
 */
#include "server/session/CSessionPrompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "common/records/ClientOptionsRecord.h"
#include "common/records/SelectorBlock.h"
#include "platform/Text.h"
#include "server/audio/CAudioMixerThread.h"
#include "server/channel/CPreRecordedAudioSourceList.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "server/channel/tests/PromptTestSupport.h"
#include "server/config/SystemSounds.h"
#include "server/session/ControlMutexes.h"
#include "server/session/tests/SessionTestSupport.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using Player = CSessionPrompts::Player;
constexpr std::uint8_t kPanel = 10;
constexpr std::uint8_t kSip = 100;

class SessionPromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const SystemSoundRow& row : SystemSoundTable()) {
      // Rows without an id get no wave.
      if (row.id) {
        ASSERT_TRUE(test::WriteWave(m_folder / row.fileName, test::Ramp(80)));
      }
    }
    ASSERT_TRUE(test::WriteWave(m_folder / "Ring.wav", test::Ramp(80)));
    m_world.environment.prompts = &m_list;
    m_world.environment.soundFolder = m_folder.Path();
    m_world.environment.systemRateHz = 8000;
    for (int c = 0; c < 5; ++c) m_ids.push_back(m_world.AddClient(c, c == 0 ? kSip : kPanel, "C" + std::to_string(c)));
  }
  CSessionPrompts& Prompts(int client) { return m_world.Session(client).Prompts(); }
  // Reads the players of client 0 only; tests that play for another client go through
  // Prompts(client) of its session.
  const CPreRecordedAudioSource& Source(Player p) { return Prompts(0).Source(p); }
  std::vector<int> Destinations(Player p) {
    std::vector<int> out;
    // Looks beyond the five clients of the fixture, so a stray destination up to 9 shows as well.
    for (int c = 0; c < 10; ++c)
      if (Source(p).IsDestination(c)) out.push_back(c);
    return out;
  }
  tagPanelClientOptions& Panel(int client) { return *m_world.configuration->ClientOptions().Panel(client); }

  test::CTempFolder m_folder;
  test::CSessionWorld m_world;
  CPreRecordedAudioSourceList m_list;
  std::vector<std::int16_t> m_ids;
};

TEST_F(SessionPromptsTest, EachPlayerPlaysItsSoundToItsClient) {
  CClientSession& session = m_world.Session(0);
  struct Case {
    std::function<void()> play;
    Player player;
    const char* file;
    std::uint32_t repeatMs;
  };
  // The cases run in order on one session, and some share a player: DTMF_3.wav has to replace
  // DTMF_Star.wav in the same source, which stays in the list with client 0 as its one
  // destination. A repeat period of 0 is expected of the sounds that play once.
  const Case cases[] = {
      {[&] { session.PlayReorderTone(); }, Player::kReorder, "ReorderTone.wav", 0},
      {[&] { session.PlayDialTone(true); }, Player::kDialTone, "DialTone.wav", 4000},
      {[&] { session.PlayRingbackTone(true); }, Player::kRingback, "Ringing.wav", 6000},
      {[&] { session.PlayDtmfTone(10); }, Player::kDtmf, "DTMF_Star.wav", 0},
      {[&] { session.PlayDtmfTone(3); }, Player::kDtmf, "DTMF_3.wav", 0},
      {[&] { session.PlayBatteryLevelSound(5); }, Player::kBatteryLevel, "BatteryLevel@30.wav", 0},
      {[&] { session.PlayLowBatteryAlert(1); }, Player::kLowBatteryAlert, "LowBatteryAlertDisplayed.wav", 0},
      {[&] { session.PlaySelectorSound(8); }, Player::kSelectorSounds, "SelectorTalkOn.wav", 0},
      {[&] { session.PlaySelectorSound(11); }, Player::kSelectorSounds, "SelectorListenOff.wav", 0},
  };
  for (const Case& c : cases) {
    c.play();
    const CPreRecordedAudioSource& source = Source(c.player);
    EXPECT_EQ(source.FileName(), c.file);
    EXPECT_EQ(source.RepeatPeriod(), c.repeatMs) << c.file;
    EXPECT_TRUE(m_list.Contains(&source)) << c.file;
    EXPECT_EQ(Destinations(c.player), std::vector<int>{0}) << c.file;
  }
  // Switching a repeating tone off undoes the whole play: the source leaves the list, drops its
  // file and loses its destinations.
  session.PlayDialTone(false);
  EXPECT_FALSE(m_list.Contains(&Source(Player::kDialTone)));
  EXPECT_TRUE(Source(Player::kDialTone).FileName().empty()) << "unloaded";
  EXPECT_FALSE(Source(Player::kDialTone).HasDestinations());
}

TEST_F(SessionPromptsTest, SoundsWithoutAFileOrAnIdPlayNothing) {
  CClientSession& session = m_world.Session(0);
  session.PlayLowBatteryAlert(0);
  // The numbers here lie outside what has a sound: 12 for the DTMF tones, 6 for the battery
  // levels, where 5 is still the 30 % sound, and 31 for the selector sounds.
  session.PlayDtmfTone(12);
  session.PlayBatteryLevelSound(6);
  session.PlaySelectorSound(31);
  session.PlayAnswerSound();  // no ANSWER_SOUND_FILE_NAME
  session.PlayRingToneToListeners(true);  // no RING_TONE_FILE_NAME
  EXPECT_EQ(m_list.Count(), 0u);
  // The name is still known but its file is gone, so the load fails and the source must not be
  // left in the list.
  std::remove((m_folder / "Ringing.wav").c_str());
  session.PlayRingbackTone(true);
  EXPECT_EQ(m_list.Count(), 0u) << "a file that cannot be loaded";
}

TEST_F(SessionPromptsTest, ARingToneNameMustBeOnePlainName) {
  tagSipClientOptions& sip = *m_world.configuration->ClientOptions().Sip(0);
  SetWideField(sip.answerSoundFileName, "../Ring.wav");
  m_world.Session(0).PlayAnswerSound();
  EXPECT_EQ(m_list.Count(), 0u);
  // Only the folder part is taken away, and the same call now plays.
  SetWideField(sip.answerSoundFileName, "Ring.wav");
  m_world.Session(0).PlayAnswerSound();
  EXPECT_EQ(Source(Player::kAnswer).FileName(), "Ring.wav");
}

TEST_F(SessionPromptsTest, TheRingToneGoesToOnlineListenersThatDoNotDisableIt) {
  tagSipClientOptions& sip = *m_world.configuration->ClientOptions().Sip(0);
  SetWideField(sip.ringToneFileName, "Ring.wav");
  // Listen states are kept by the label's offset from kFirstLabelId, not by the label id itself.
  const int label = m_ids[0] - kFirstLabelId;
  m_world.Session(0).PlayRingToneToListeners(true);
  EXPECT_EQ(m_list.Count(), 0u) << "nobody listens";
  // Each client but one fails a single condition: 2 listens online but disables the ring tone, 3
  // is online without listening, 4 listens but is offline. Only 1 meets them all.
  for (int c = 1; c <= 4; ++c) m_world.tables->SetOnline(c, c != 4);
  for (int c : {1, 2, 4}) m_world.tables->ListenStates().SetLabel(c, label);
  Panel(2).flags2 |= kRingToneDisable;
  m_world.Session(0).PlayRingToneToListeners(true);
  EXPECT_EQ(Destinations(Player::kRingTone), std::vector<int>{1}) << "3 does not listen, 4 is offline";
  EXPECT_EQ(Source(Player::kRingTone).RepeatPeriod(), 6000u);
  m_world.Session(0).PlayRingToneToListeners(false);
  EXPECT_EQ(m_list.Count(), 0u);
  // Stopping the ring tone empties its destinations, so the next ring starts from whoever listens
  // then.
  EXPECT_FALSE(Source(Player::kRingTone).HasDestinations());
}

TEST_F(SessionPromptsTest, TheConnectSoundAlsoGoesToTheFirstPartyLinesListeners) {
  const std::int16_t partyLine = m_world.AddPartyLine();
  LabelIdentity identity;
  ASSERT_TRUE(m_world.configuration->GetLabelIdentity(partyLine, identity));
  tagSelectorAssignments& block = *m_world.configuration->SelectorAssignments().Get(0);
  ASSERT_EQ(InsertSelectorEntry(block, -1, partyLine, 0), 0);
  // The listeners of a party line are a row of client bits, found by the line's number after
  // kPartyLineRowBase. Client 1 is left out of the row and so must not appear among the
  // destinations.
  CBitSet& row = *m_world.tables->Listeners().Row(kPartyLineRowBase + identity.number);
  row.SetBit(0);
  row.SetBit(2);
  row.SetBit(3);
  m_world.Session(0).PlayConnectSound(true);
  EXPECT_EQ(Source(Player::kConnect).FileName(), "Connect.wav");
  EXPECT_EQ(Destinations(Player::kConnect), (std::vector<int>{0, 2, 3}));
  m_world.Session(0).PlayConnectSound(false);
  EXPECT_EQ(Source(Player::kConnect).FileName(), "Disconnect.wav");
  EXPECT_EQ(Destinations(Player::kConnect), (std::vector<int>{0, 2, 3})) << "not emptied between plays";

  // A first selector that shows another system's party line adds nobody.
  const std::int16_t remote = m_world.configuration->AllocateLabel(kSystemLocal, 3, kKindPartyLine, identity.number);
  // The remote label takes the same number as the local line but belongs to system 3.
  tagSelectorAssignments& other = *m_world.configuration->SelectorAssignments().Get(1);
  ASSERT_EQ(InsertSelectorEntry(other, -1, remote, 0), 0);
  m_world.Session(1).PlayConnectSound(true);
  const CPreRecordedAudioSource& sound = m_world.Session(1).Prompts().Source(Player::kConnect);
  EXPECT_EQ(sound.FileName(), "Connect.wav");
  EXPECT_TRUE(sound.IsDestination(1));
  // Client 2 is still in the local row of that number, so matching by number without looking at
  // the system would bring it in here.
  EXPECT_FALSE(sound.IsDestination(2));
}

TEST_F(SessionPromptsTest, TheBatteryRulePlaysALevelSoundOnlyWhenTheLevelFallsOntoAMark) {
  Panel(1).flags7 |= kPlayBatteryStatusMessages;
  // Clearing bit 2 turns 0x3F into 0x3B, so in the fifth run the fall from 20 to 15 is remembered
  // but plays nothing.
  m_world.configuration->System().Options().batteryMessages = 0x3F & ~0x04;  // not 15 %
  struct Step {
    std::uint8_t level;
    std::uint8_t state;
    const char* sound;   // the level sound played, or "" for none
    std::uint8_t after;  // the remembered level
  };
  // A fall that jumps over marks plays only the one it lands on: 20 to 5 gives the 05 sound and
  // not the one for 10, and 35, which is no mark, is silent.
  const std::vector<std::vector<Step>> runs = {
      {{30, 1, "", 30}},                                   // the first report only records
      {{40, 1, "", 40}, {30, 1, "BatteryLevel@30.wav", 30}},
      {{40, 1, "", 40}, {35, 1, "", 35}, {25, 1, "BatteryLevel@25.wav", 25}},
      {{20, 1, "", 20}, {20, 1, "", 20}, {30, 1, "", 20}},  // unchanged or higher: kept
      {{20, 1, "", 20}, {15, 1, "", 15}},                   // 15 % not asked for
      {{20, 1, "", 20}, {5, 1, "BatteryLevel@05.wav", 5}},
      {{50, 2, "", 50}, {10, 1, "BatteryLevel@10.wav", 10}},  // charging only records
      {{50, 1, "", 50}, {40, 3, "", 50}, {40, 0, "", 50}},    // other states change nothing
  };
  for (std::size_t r = 0; r < runs.size(); ++r) {
    CClientSession& session = m_world.Session(1);
    // Without this the level of the run before would count: the second run leaves 30, and the 40
    // that opens the third would be taken as a rise and not recorded.
    session.Prompts().ForgetBatteryLevel();
    for (const Step& step : runs[r]) {
      // Each step starts from an unloaded player, so a name afterwards means a play.
      auto& source = const_cast<CPreRecordedAudioSource&>(session.Prompts().Source(Player::kBatteryLevel));
      (void)m_list.Remove(&source);
      // Unloaded only after it has left the list, so the list holds no source without a file.
      source.Unload();
      session.ReportBattery(step.level, step.state);
      EXPECT_EQ(session.Prompts().Source(Player::kBatteryLevel).FileName(), step.sound) << "run " << r;
      EXPECT_EQ(session.Prompts().BatteryLevel(), step.after) << "run " << r;
    }
  }
  Panel(1).flags7 = 0;
  CClientSession& quiet = m_world.Session(1);
  quiet.Prompts().ForgetBatteryLevel();
  quiet.ReportBattery(40, 1);
  quiet.ReportBattery(30, 1);
  // With the messages off the level is still followed, from 40 down to 30; only the sound is left
  // out.
  EXPECT_EQ(quiet.Prompts().BatteryLevel(), 30);
  EXPECT_TRUE(m_list.Count() == 0u) << "PLAY_BATTERY_STATUS_MESSAGES off";
}

TEST(SessionPromptsMixer, APromptReloadedWhileTheMixerRunsIsHeardAndNeverFreedUnderIt) {
  test::CTempFolder folder;
  ASSERT_TRUE(test::WriteWave(folder / "SelectorTalkOn.wav", std::vector<std::int16_t>(400, 1000)));
  ASSERT_TRUE(test::WriteWave(folder / "SelectorTalkOff.wav", std::vector<std::int16_t>(200, -1000)));
  test::CSessionWorld world;
  CPreRecordedAudioSourceList list;
  world.environment.prompts = &list;
  world.environment.soundFolder = folder.Path();
  world.environment.systemRateHz = 8000;
  CClientSession& listener = test::AudioSession(world, 2);
  CAudioMixerThread mixer;
  mixer.Configure(&world.sessions, 8000, nullptr);
  mixer.SetPrompts(&list);
  ASSERT_TRUE(mixer.Start());
  // Waits for the mixer's control mutex, so that the reloads below meet a mixer that is up and not
  // the gap while its thread starts.
  ASSERT_TRUE(test::WaitFor([&] { return MixerControlMutex().Exists(); }));
  const int rounds = test::SanitizerRounds(200, 40);
  // Sounds 8 and 9 share one player but not one file, so each round replaces samples that the
  // mixer may be reading.
  for (int i = 0; i < rounds; ++i) listener.PlaySelectorSound(i % 2 ? 9 : 8);  // another file each time
  ASSERT_TRUE(test::WaitFor([&] { return mixer.Counters().outputTransfers.load() > 0; })) << "the prompt was heard";
  // Stopped while the list, the session and the world that the mixer was given still exist.
  mixer.Stop();
}

}  // namespace
}  // namespace orun
