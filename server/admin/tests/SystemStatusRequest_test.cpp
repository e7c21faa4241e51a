// The console's status request answered from the process's live state: the
// active client connections of the client kinds counted, the trunk links'
// stand-in and a failover status even before one is published.
#include <gtest/gtest.h>

#include <cstring>

#include "common/net/AdministrationMessages.h"
#include "server/admin/SystemStatusPayload.h"
#include "server/admin/tests/DrivenConsole.h"

namespace orun {
namespace {

TEST(SystemStatusRequest, AnswersTheFiguresOfTheLiveSessions) {
  test::CClientWorld world;
  SetWideField(world.configuration->Credentials().Get(-1)->loginName, "admin");
  SetWideField(world.configuration->Credentials().Get(-1)->loginPassword, "masterpw");
  world.AddClient(0, test::kPanelType, "panel");
  world.AddClient(1, 60, "portlink");
  world.AddClient(2, 100, "phone");
  world.AddClient(3, test::kPanelType, "offline");
  // Clients 0 to 2 are of different kinds and all count. Client 3 gets a session but is not
  // connected, so the expected figure is 3 and not 4.
  for (int client : {0, 1, 2}) world.Connected(client);
  world.Session(3);
  const test::CProcessWorldScope scope(world.environment);

  test::CDrivenConsole console(*world.configuration);
  console.LogIn("admin", "masterpw");
  console.Send(MessageId::ADMIN_SYSTEM_STATUS_REQUEST, 7, nullptr, 0);
  const auto replies = console.Run(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE);
  ASSERT_FALSE(replies.empty());
  // Run returns whatever was sent up to the pass that carried the response, so the answer is
  // looked for at the end of the list.
  const test::QueuedMessage& reply = replies.back();
  ASSERT_EQ(reply.id, Id(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE));
  EXPECT_EQ(reply.parameter, 7);
  ASSERT_EQ(reply.payload.size(), 48u);
  AdminSystemStatusPayload status;
  std::memcpy(&status, reply.payload.data(), sizeof status);
  EXPECT_EQ(status.activeConnections, 3);
  EXPECT_EQ(status.activeAudioInputs, 0) << "no ring plays";
  // The load depends on the machine running the test, so only its upper limit can be checked.
  EXPECT_LE(status.systemLoadPercent, 100);
  EXPECT_EQ(status.failoverStatus, 1);
  EXPECT_EQ(status.telexTrunkingStatus, 1);
  EXPECT_EQ(status.delecTrunkingStatus, 1);
  // The reserved bytes must go out as zeros and not as leftover memory.
  const std::uint8_t zero[23] = {};
  EXPECT_EQ(std::memcmp(status.reserved25, zero, sizeof zero), 0);
}

// Figures are clamped to what their fields can hold instead of wrapping: 70000 connections become
// 65535, where plain truncation to 16 bits would give 4464. Negative times and loads become 0, and
// a load of 150 becomes 100. Values already in range pass unchanged.
TEST(SystemStatusRequest, FiguresBeyondTheirFieldsAreHeldToThem) {
  SystemStatusFigures figures;
  figures.upTimeSeconds = -5;
  figures.activeConnections = 70000;
  figures.load = {150, -3};
  figures.failoverStatus = 4;
  figures.telex = {TrunkingState::OnLine, 3, 8};
  const AdminSystemStatusPayload payload = MakeSystemStatusPayload(figures);
  EXPECT_EQ(payload.upTimeSeconds, 0);
  EXPECT_EQ(payload.activeConnections, 0xFFFF);
  EXPECT_EQ(payload.systemLoadPercent, 100);
  EXPECT_EQ(payload.processLoadPercent, 0);
  EXPECT_EQ(payload.failoverStatus, 4);
  EXPECT_EQ(payload.telexTrunkingStatus, 3);
  EXPECT_EQ(payload.telexTrunksInUse, 3);
  EXPECT_EQ(payload.telexTrunksDefined, 8);
}

}  // namespace
}  // namespace orun
