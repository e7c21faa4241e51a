// Local clients on one remote party line over one trunk hear each other
// through the server.
#include "server/links/RemotePartyLineCoupling.h"

#include <gtest/gtest.h>

#include "server/links/CTrunkAllocationRequestList.h"
#include "server/links/tests/RecordingSessions.h"

namespace orun {
namespace {

constexpr int kA = 1, kB = 2, kC = 3;
constexpr int kRemotePl = 21005, kOtherPl = 21006, kRemoteClient = 20007;

void Request(CTrunkAllocationRequestList& list, int local, int remote, bool talk, bool listen, int trunk = 9) {
  tagTrunkAllocationRequestListItem item;
  item.talk = talk;
  item.listen = listen;
  item.state = 3;
  item.trunkNumber = static_cast<std::uint16_t>(trunk);
  list.Set(local, remote, item);
}

TEST(RemotePartyLineCoupling, ClientsOnOneRemotePartyLineHearEachOtherUntilNoCommonLineIsLeft) {
  test::CRecordingSessions sessions;
  CTrunkAllocationRequestList list;
  Request(list, kB, kRemotePl, false, true);
  Request(list, kC, kRemotePl, true, true, 10);  // another trunk: no partner
  Request(list, kA, kRemotePl, true, false);
  CheckRemotePartyLine(list, kA, kRemotePl, 1, true, sessions);  // A talks: B hears A
  EXPECT_EQ(sessions.calls, std::vector<std::string>{"hear 2 1 1"});

  // A and B also share another remote party line: A's talk off on the first keeps B hearing A.
  Request(list, kA, kOtherPl, true, false);
  Request(list, kB, kOtherPl, false, true);
  sessions.calls.clear();
  CheckRemotePartyLine(list, kA, kRemotePl, 1, false, sessions);
  EXPECT_TRUE(sessions.calls.empty());
  list.Remove(kA, kOtherPl);
  CheckRemotePartyLine(list, kA, kRemotePl, 1, false, sessions);
  EXPECT_EQ(sessions.calls, std::vector<std::string>{"hear 2 1 0"});

  // Only remote party lines are coupled.
  Request(list, kA, kRemoteClient, true, false);
  Request(list, kB, kRemoteClient, false, true);
  sessions.calls.clear();
  CheckRemotePartyLine(list, kA, kRemoteClient, 1, true, sessions);
  EXPECT_TRUE(sessions.calls.empty());

  // The reset takes back every coupling of partners, both ways.
  CheckRemotePartyLine(list, -1, -1, 3, false, sessions);
  EXPECT_EQ(sessions.calls, (std::vector<std::string>{"hear 2 1 0", "hear 2 1 0", "hear 2 1 0", "hear 2 1 0"}));
}

}  // namespace
}  // namespace orun
