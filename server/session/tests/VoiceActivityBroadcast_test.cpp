/*
 * Checks which voice activity messages reach which clients, using real sessions and their queues.
 * A test sets activity in the shared tables, calls either BroadcastVoiceActivityChanges for the
 * changes or SendVoiceActivityStates for one client's full picture, and drains the queues to
 * compare label and state pairs. The comparison depends on order, so the expected pairs are listed
 * by ascending label id.
 */
#include "server/session/VoiceActivityBroadcast.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ClientOptionsRecord.h"
#include "server/session/tests/ResolutionTestSupport.h"

namespace orun {
namespace {

using namespace test::clients;

// Starts a test with five connected clients online, of which only C has the voice activity option
// off. The queues are drained at the end of the setup, so what a test finds in them was caused by
// the test itself.
class VoiceActivityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_world.ConnectAll();
    m_world.Settle();
    for (int c = 0; c < 5; ++c) {
      m_world.tables->SetOnline(c, true);
      ShowVoiceActivity(c, c != C);
      (void)Drain(c);
    }
  }
  // Sets or clears a single bit of the client's stored options and leaves the other flags alone.
  // The client must have panel options; if not, the ASSERT ends this helper but not its caller.
  void ShowVoiceActivity(int client, bool on) {
    tagPanelClientOptions* options = m_world.configuration->ClientOptions().Panel(client);
    ASSERT_NE(options, nullptr);
    options->flags2 = static_cast<std::uint8_t>(on ? options->flags2 | kShowVoiceActivityIndication
                                                   : options->flags2 & ~kShowVoiceActivityIndication);
  }
  // The (label id, state) of each LABEL_VOICE_ACTIVITY_INDICATION queued to a client.
  std::vector<std::pair<int, int>> Drain(int client) {
    std::vector<std::pair<int, int>> out;
    for (const auto& m : test::DrainQueue(m_world.Session(client).Queue())) {
      // Messages of other kinds are thrown away here, as the drain has already taken them off the
      // queue.
      if (m.id != Id(MessageId::LABEL_VOICE_ACTIVITY_INDICATION)) continue;
      EXPECT_EQ(m.payload.size(), sizeof(LabelVoiceActivityPayload));
      LabelVoiceActivityPayload p{};
      // Copies no more than both sides hold, so a payload of the wrong size fails the check above
      // without being read past its end.
      std::memcpy(&p, m.payload.data(), std::min(sizeof p, m.payload.size()));
      EXPECT_EQ(p.reserved3, 0);
      out.emplace_back(p.labelId, p.state);
    }
    return out;
  }
  test::CResolutionWorld m_world;
};

using States = std::vector<std::pair<int, int>>;

TEST_F(VoiceActivityTest, ChangesGoOnceToOnlinePanelsThatShowThem) {
  m_world.tables->SetClientVoiceActivity(A, m_world.Id(A), true);
  BroadcastVoiceActivityChanges(m_world.environment);
  EXPECT_EQ(Drain(B), (States{{m_world.Id(A), 1}}));
  // The talking client is told about its own label as well.
  EXPECT_EQ(Drain(A), (States{{m_world.Id(A), 1}}));
  EXPECT_TRUE(Drain(C).empty()) << "C does not show voice activity";
  EXPECT_EQ(Drain(D).size(), 1u);
  BroadcastVoiceActivityChanges(m_world.environment);
  EXPECT_TRUE(Drain(B).empty()) << "the changed set was emptied";

  m_world.tables->SetOnline(D, false);
  m_world.tables->SetClientVoiceActivity(A, m_world.Id(A), false);
  m_world.tables->SetClientVoiceActivity(B, m_world.Id(B), true);
  m_world.tables->SetClientVoiceActivity(B, m_world.Id(B), true);  // no change: no second mark
  BroadcastVoiceActivityChanges(m_world.environment);
  // A's stop and B's start travel in one broadcast, as state 0 and state 1; setting B twice still
  // gives one entry.
  EXPECT_EQ(Drain(B), (States{{m_world.Id(A), 0}, {m_world.Id(B), 1}}));
  EXPECT_TRUE(Drain(D).empty()) << "D is offline";
  EXPECT_TRUE(Drain(C).empty());
}

TEST_F(VoiceActivityTest, ANewlyOnlinePanelGetsEveryActiveLabelRemoteOnesToo) {
  const int remote = m_world.pl[1];  // any label the Telex link reports
  // Sets the label's activity without any client's, so the message can only come from the label
  // set.
  m_world.tables->SetLabelVoiceActivity(remote, true);
  SendVoiceActivityStates(m_world.Session(D));
  EXPECT_EQ(Drain(D), (States{{remote, 1}})) << "no client talks, the label still shows";
  m_world.tables->SetClientVoiceActivity(A, m_world.Id(A), true);
  SendVoiceActivityStates(m_world.Session(D));
  States expected{{m_world.Id(A), 1}, {remote, 1}};
  // Sorted because the states are expected by label id, whichever of the two ids is lower.
  std::sort(expected.begin(), expected.end(), [&](auto x, auto y) { return x.first < y.first; });
  EXPECT_EQ(Drain(D), expected);
  SendVoiceActivityStates(m_world.Session(C));
  EXPECT_TRUE(Drain(C).empty());
}

}  // namespace
}  // namespace orun
