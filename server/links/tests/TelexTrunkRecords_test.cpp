// Trunk records and their table: assignments and crosspoints as the trunk port's session
// sees them, on a recording session layer.
#include "server/links/CTelexTrunkInfo.h"

#include <gtest/gtest.h>

#include "server/links/CTelexTrunkTable.h"
#include "server/links/tests/RecordingSessions.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::CRecordingSessions;

constexpr int kPort = 40;

TEST(TelexTrunkInfo, ANarrowerAllocationRemovesTheSlotsItNoLongerNames) {
  CRecordingSessions sessions;
  CTelexTrunkInfo trunk(kPort, 7, sessions);
  // Local slot i gets type 0, index i + 1, which becomes label 10000 + i + 1; remote slot j gets
  // label 20000 + j.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) trunk.SetAssignment(i, 0, i + 1, j, 20000 + j);
  trunk.FinishTrunkAllocation();
  ASSERT_EQ(trunk.LocalCount(), 3);
  ASSERT_EQ(trunk.RemoteCount(), 2);
  EXPECT_EQ(trunk.Local(2).label, 10003);
  EXPECT_EQ(trunk.Remote(1), 20001);
  EXPECT_TRUE(trunk.Carries(10002, 20001));

  // Naming a pair after a finished allocation begins the next one. Only local slot 0 and remote
  // slot 0 are named before it is finished in turn, so the other three slots empty and read -1.
  trunk.SetAssignment(0, 0, 1, 0, 20000);
  trunk.FinishTrunkAllocation();
  EXPECT_EQ(trunk.LocalCount(), 1);
  EXPECT_EQ(trunk.RemoteCount(), 1);
  EXPECT_EQ(trunk.Local(0).label, 10001);
  EXPECT_EQ(trunk.Local(1).label, -1);
  EXPECT_EQ(trunk.Local(2).label, -1);
  EXPECT_EQ(trunk.Remote(1), -1);
  EXPECT_FALSE(trunk.Carries(10002, 20000));
  // The dropped remote label has its voice indication switched off even though it was never on;
  // dropped local labels without crosspoints cause no call.
  EXPECT_EQ(sessions.calls, std::vector<std::string>{"voice 20001 0"});  // nothing was talking or listening

  trunk.FinishTrunkAllocation();  // an allocation without pairs drops everything
  EXPECT_EQ(trunk.LocalCount(), 0);
  EXPECT_EQ(trunk.RemoteCount(), 0);
}

TEST(TelexTrunkInfo, CrosspointsOfAnOfflinePortAreMadeWhenItComesOnline) {
  CRecordingSessions sessions;
  CTelexTrunkInfo trunk(kPort, 7, sessions);
  trunk.SetAssignment(0, 0, 1, 0, 20000);
  // Type 1 labels start at 11000, so index 2 is label 11002.
  trunk.SetAssignment(1, 1, 2, 0, 20000);
  trunk.FinishTrunkAllocation();
  // Bit n of a mask stands for local slot n: 0x01 lets slot 0 talk and 0x02 lets slot 1 listen.
  // While the port is offline the record keeps both states without touching the sessions.
  const std::uint8_t talk[] = {0x01}, listen[] = {0x02};
  EXPECT_TRUE(trunk.ApplyTrunkCrosspoints(talk, listen));
  EXPECT_TRUE(sessions.calls.empty());
  EXPECT_EQ(trunk.Local(0).talk, 1);
  EXPECT_EQ(trunk.Local(1).listen, 1);

  sessions.online.insert(kPort);
  trunk.CheckPortOnline();
  trunk.CheckPortOnline();  // once only
  // The number after the port tells the action: 0 talk on, 1 talk off, 2 listen on, 3 listen off.
  EXPECT_EQ(sessions.calls, (std::vector<std::string>{"talklisten 40 0 10001", "talklisten 40 2 11002"}));

  sessions.calls.clear();
  const std::uint8_t none[] = {0x00};
  // The result says whether any crosspoint is left.
  EXPECT_FALSE(trunk.ApplyTrunkCrosspoints(none, none));
  EXPECT_EQ(sessions.calls, (std::vector<std::string>{"talklisten 40 1 10001", "talklisten 40 3 11002"}));

  sessions.calls.clear();
  EXPECT_TRUE(trunk.ApplyTrunkCrosspoints(talk, talk));
  // Release takes back the crosspoints still made as well as dropping the assignments, so that
  // none outlives its trunk.
  trunk.Release();
  EXPECT_EQ(sessions.calls, (std::vector<std::string>{"talklisten 40 0 10001", "talklisten 40 2 10001",
                                                      "talklisten 40 1 10001", "talklisten 40 3 10001"}));
  EXPECT_EQ(trunk.LocalCount(), 0);
}

TEST(TelexTrunkInfo, IncomingCallsNotifyPanelsActivateInterfacesAndEndWithTheTrunk) {
  test::CTraceCapture traces;
  CRecordingSessions sessions;
  sessions.panels = {5};
  sessions.interfaces = {6};
  CTelexTrunkInfo trunk(kPort, 7, sessions);
  trunk.SetIncomingCallTally(3, 0, 9, 0, 5, true);   // matrix 3 port 9 calls panel 5
  trunk.SetIncomingCallTally(3, 0, 9, 0, 6, true);   // and interface 6
  trunk.SetIncomingCallTally(3, 0, 9, 0, 7, true);   // client 7 is neither: nothing
  trunk.SetIncomingCallTally(3, 1, 9, 0, 5, true);   // a party line calling: not supported
  trunk.SetIncomingCallTally(3, 0, 9, 1, 5, true);   // to a party line: not supported
  trunk.SetIncomingCallTally(3, 0, 9, 0, 6, false);
  // The session is told to deactivate again although no record is found, which is why the 0
  // appears twice for 10006.
  trunk.SetIncomingCallTally(3, 0, 9, 0, 6, false);  // not in force: an error
  EXPECT_EQ(traces.Count("Unsupported Remote Function Type"), 1);
  EXPECT_EQ(traces.Count("Incoming Call Tally not supported"), 1);
  EXPECT_EQ(traces.Count("Failed to Find Interface Activation Request Record ... Remote Label ID: 20009, Local Label ID: 10006"), 1);
  trunk.Release();  // the panel's notification ends with the trunk
  EXPECT_EQ(sessions.calls, (std::vector<std::string>{"call 10005 20009 1", "activation 10006 20009 1",
                                                      "activation 10006 20009 0", "activation 10006 20009 0",
                                                      "call 10005 20009 0"}));
}

TEST(TelexTrunkInfo, ThePortsVoiceLightsTheOneRemoteLabelItCarries) {
  CRecordingSessions sessions;
  CTelexTrunkInfo trunk(kPort, 7, sessions);
  trunk.SetAssignment(0, 0, 1, 0, 20000);
  trunk.FinishTrunkAllocation();
  sessions.speaking = {kPort};
  // With one remote label the port's voice can only be that label's. The sessions are told of
  // changes alone, so three updates give two calls.
  trunk.UpdateVoiceActivity();
  trunk.UpdateVoiceActivity();  // unchanged: nothing
  sessions.speaking.clear();
  trunk.UpdateVoiceActivity();
  EXPECT_EQ(sessions.calls, (std::vector<std::string>{"voice 20000 1", "voice 20000 0"}));

  trunk.SetAssignment(0, 0, 1, 1, 20001);  // two remote labels: whose voice is it?
  trunk.FinishTrunkAllocation();
  sessions.calls.clear();
  sessions.speaking = {kPort};
  trunk.UpdateVoiceActivity();
  EXPECT_TRUE(sessions.calls.empty());
}

TEST(TelexTrunkTable, DefinesTrunksOnlyOnTrunkPortsAndCountsThePortsInUse) {
  test::CTraceCapture traces;
  CRecordingSessions sessions;
  sessions.trunkPorts = {kPort, kPort + 1};
  sessions.online = {kPort};
  CTelexTrunkTable table(sessions);
  table.DefineTrunk(kPort, 7);
  table.DefineTrunk(kPort, 8);      // already defined: warned, kept
  table.DefineTrunk(kPort + 2, 9);  // not a trunk port
  table.DefineTrunk(kPort + 1, 10);
  table.DefineTrunk(1000, 11);      // outside the table
  EXPECT_EQ(table.TrunksDefined(), 2);
  EXPECT_EQ(table.Find(kPort)->TrunkNumber(), 7);
  EXPECT_EQ(traces.Count("Trunk Number 8 already defined to use 'L10040'"), 1);
  // The trace counts ports from 1: index 42 is port 43.
  EXPECT_EQ(traces.Count("Port # 43 assigned to Trunk # 9 is NOT configured as a Telex Trunk"), 1);

  // Both trunks carry local label 10005 and differ in the remote one, so the search below has to
  // match the pair. It gives back the trunk number, 10, and not the port index, 41.
  table.Find(kPort)->SetAssignment(0, 0, 5, 0, 20000);
  table.Find(kPort)->FinishTrunkAllocation();
  table.Find(kPort + 1)->SetAssignment(0, 0, 5, 0, 20001);
  table.Find(kPort + 1)->FinishTrunkAllocation();
  int trunk = 0;
  ASSERT_TRUE(table.FindTrunkByAssignment(10005, 20001, trunk));
  EXPECT_EQ(trunk, 10);
  EXPECT_FALSE(table.FindTrunkByAssignment(10006, 20001, trunk));
  EXPECT_EQ(table.LocalAssignmentCount(kPort), 1);
  EXPECT_EQ(table.LocalAssignmentCount(kPort + 2), 0);

  const std::uint8_t on[] = {0x01}, off[] = {0x00};
  // Talk alone or listen alone puts a trunk in use, whether or not its port is online; port 41 is
  // offline here.
  table.ApplyTrunkCrosspoints(kPort, on, off);
  table.ApplyTrunkCrosspoints(kPort + 1, off, on);
  table.ApplyTrunkCrosspoints(kPort + 2, on, on);  // no trunk there: nothing
  EXPECT_EQ(table.TrunksInUse(), 2);
  table.ApplyTrunkCrosspoints(kPort + 1, off, off);
  EXPECT_EQ(table.TrunksInUse(), 1);

  sessions.calls.clear();
  // Port 41 had its crosspoints cleared above, so only port 40's talk is left to undo.
  table.UndefineAllTrunks();  // the online port's talk is taken back
  EXPECT_EQ(sessions.calls, std::vector<std::string>{"talklisten 40 1 10005"});
  EXPECT_EQ(table.TrunksDefined(), 0);
  EXPECT_EQ(table.TrunksInUse(), 0);
  EXPECT_EQ(table.Find(kPort), nullptr);
}

}  // namespace
}  // namespace orun
