// The Trunk Master's messages, decoded by the link, through the trunk
// bookkeeping to the trunk port's session and the requesting client.
#include "server/links/CTelexTrunking.h"

#include <gtest/gtest.h>

#include "common/base/CBitSet.h"
#include "platform/Clock.h"
#include "server/links/CTelexConnectionHandler.h"
#include "server/links/CTelexReceiver.h"
#include "server/links/tests/RecordingSender.h"
#include "server/links/tests/RecordingSessions.h"

namespace orun {
namespace {

TEST(TelexTrunking, AnAllocatedAndCrossPointedTrunkConnectsThePortToTheClient) {
  test::CRecordingSessions sessions;
  sessions.trunkPorts = {40};
  sessions.online = {40};
  test::CRecordingSender sender;
  CBitSet systems(1000);
  std::atomic<std::uint8_t> systemsChanged{0};
  CManualClock clock;
  CTelexTrunking trunking(sessions, sender, systems, systemsChanged, clock);
  TelexLinkServices services;
  services.trunking = &trunking;
  CTelexConnectionHandler link{0, services};
  CTelexReceiver receiver{link};
  auto receive = [&](std::vector<std::uint8_t> m) { receiver.Dispatch(m.data(), static_cast<std::uint32_t>(m.size())); };

  {
    std::lock_guard lock(trunking.Mutex());  // as a client thread would
    trunking.Cycle().ProcessTalkListenRequest(4, kTalkOn, 20009, true);
  }
  receive({0x03, 0x00, 0x29, 0x00, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0});             // trunk 12 on port 41 (index 40)
  receive({0x05, 0x00, 0x29, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05, 0x01, 0x04, 0x00, 0x00, 0x0A});  // client 4 <-> matrix 3 port 9
  receive({0x06, 0x00, 0x29, 0x01, 0x01, 0x01});                                // the port talks and listens to slot 0
  receive({0x13, 0x08, 0x00, 0x00, 0x00});                                      // matrix 3 connected

  tagTrunkAllocationRequestListItem item;
  ASSERT_TRUE(trunking.Requests().Find(4, 20009, item));
  EXPECT_EQ(item.state, kTrunkRequestAllocated);
  EXPECT_EQ(item.trunkNumber, 12);
  EXPECT_EQ(trunking.Trunks().TrunksInUse(), 1);
  EXPECT_EQ(sessions.calls, (std::vector<std::string>{"talklisten 40 0 10004", "talklisten 40 2 10004"}));
  EXPECT_TRUE(systems.TestBit(35));
  EXPECT_EQ(sender.sent, std::vector<std::string>{"alloc 0 0 4 3 0 9 1 0"});
}

}  // namespace
}  // namespace orun
