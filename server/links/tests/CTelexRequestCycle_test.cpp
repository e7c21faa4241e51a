// A local client's requests for remote functions, as the Trunk Master and
// the client see them, on a recording session layer and sender.
#include "server/links/CTelexRequestCycle.h"

#include <gtest/gtest.h>

#include "server/links/CTelexTrunkTable.h"
#include "server/links/CTrunkAllocationRequestList.h"
#include "server/links/tests/RecordingSender.h"
#include "server/links/tests/RecordingSessions.h"

namespace orun {
namespace {

using test::CRecordingSender;

constexpr int kClient = 4;
constexpr int kRemote = 20009;  // matrix 3, type 0, index 9

class TelexRequestCycle : public ::testing::Test {
 protected:
  std::uint8_t State() {
    tagTrunkAllocationRequestListItem item;
    list.Find(kClient, kRemote, item);
    return item.state;
  }

  test::CRecordingSessions sessions;
  CRecordingSender sender;
  CTrunkAllocationRequestList list;
  CTelexTrunkTable trunks{sessions};
  CTelexRequestCycle cycle{list, trunks, sessions, sender};
};

TEST_F(TelexRequestCycle, TalkAndListenShareOneRequestUntilTheLastIsTurnedOff) {
  cycle.ProcessTalkListenRequest(kClient, kTalkOn, kRemote, true);
  cycle.ProcessTalkListenRequest(kClient, kListenOn, kRemote, true);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(State(), kTrunkRequestRequested);
  cycle.ProcessTalkListenRequest(kClient, kListenOff, kRemote, true);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(sender.sent, (std::vector<std::string>{"alloc 0 0 4 3 0 9 1 0", "alloc 0 0 4 3 0 9 1 1",
                                                   "alloc 0 0 4 3 0 9 1 0"}));

  // No trunk free: busy on; the last flag off then gives the request back.
  sender.sent.clear();
  cycle.SetNoTrunksAvailable(kClient, 3, 0, 9);
  EXPECT_EQ(State(), kTrunkRequestBusy);
  cycle.ProcessTalkListenRequest(kClient, kTalkOff, kRemote, true);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(sender.sent, std::vector<std::string>{"dealloc 0 0 4 3 0 9"});
  EXPECT_EQ(sessions.calls, (std::vector<std::string>{"busy 4 20009 1", "busy 4 20009 0"}));

  cycle.ProcessTalkListenRequest(kClient, kTalkOff, kRemote, true);  // nothing to give back: an error, nothing sent
  EXPECT_EQ(sender.sent.size(), 1u);
}

TEST_F(TelexRequestCycle, ARequestMadeOfflineIsBusyAndSentWhenTheTrunkMasterValidatesIt) {
  cycle.ProcessTalkListenRequest(kClient, kTalkOn, kRemote, false);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(State(), kTrunkRequestBusy);
  EXPECT_EQ(sessions.calls, std::vector<std::string>{"busy 4 20009 0"});

  cycle.ValidateRequest(7, 0, kClient, 3, 0, 9);
  cycle.ValidateRequest(7, 0, kClient + 1, 3, 0, 9);  // no such request: given back
  EXPECT_EQ(sender.sent, (std::vector<std::string>{"alloc 0 0 4 3 0 9 1 0", "dealloc 0 0 5 3 0 9"}));

  cycle.KillBusyTally(kClient, 3, 0, 9);
  EXPECT_EQ(State(), kTrunkRequestAllocated);
  sender.sent.clear();
  cycle.ResendAllocationRequests();
  EXPECT_EQ(sender.sent, std::vector<std::string>{"alloc 0 0 4 3 0 9 1 0"});
}

TEST_F(TelexRequestCycle, AnAllocationAnswersTheRequestAndFillsTheTrunksSlots) {
  sessions.trunkPorts = {40};
  trunks.DefineTrunk(40, 12);
  cycle.ProcessTalkListenRequest(kClient, kTalkOn, kRemote, false);  // busy: made off-line
  sessions.calls.clear();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) cycle.SetTrunkAllocation(40, i, 0, kClient + i, j, 3, 0, 9 + j);
  trunks.Find(40)->FinishTrunkAllocation();
  tagTrunkAllocationRequestListItem item;
  ASSERT_TRUE(list.Find(kClient, kRemote, item));
  EXPECT_EQ(item.state, kTrunkRequestAllocated);
  EXPECT_EQ(item.trunkNumber, 12);
  EXPECT_EQ(item.portIndex, 40);
  EXPECT_EQ(sessions.calls, std::vector<std::string>{"busy 4 20009 0"});  // once: then allocated
  EXPECT_EQ(trunks.Find(40)->LocalCount(), 3);
  EXPECT_EQ(trunks.Find(40)->RemoteCount(), 2);

  // A later talk on of the same pair by the client reuses the trunk's number.
  cycle.ProcessTalkListenRequest(kClient + 1, kTalkOn, kRemote + 1, true);
  EXPECT_EQ(sender.sent.back(), "alloc 12 0 5 3 0 10 1 0");

  cycle.SetTrunkAllocation(41, 0, 0, kClient, 0, 3, 0, 9);  // no trunk on port 41: nothing
  EXPECT_EQ(trunks.Find(41), nullptr);
}

TEST_F(TelexRequestCycle, ALostLinkMakesEveryRequestBusyThenAsksTheClientsToReleaseThem) {
  cycle.ProcessTalkListenRequest(kClient, kTalkOn, kRemote, true);
  cycle.ProcessTalkListenRequest(kClient + 1, kListenOn, kRemote + 1, true);
  sessions.calls.clear();
  cycle.SetAllRequestsBusy();
  EXPECT_EQ(State(), kTrunkRequestBusy);
  cycle.ReleaseAllRemoteSelectors();
  EXPECT_EQ(sessions.calls, (std::vector<std::string>{"busy 4 20009 1", "busy 5 20010 1", "release 4 20009",
                                                      "release 5 20010"}));
  EXPECT_EQ(list.Count(), 2);  // until the clients turn their selectors off
}

}  // namespace
}  // namespace orun
