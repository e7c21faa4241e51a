// The console's reply routing: answers out of order reach the request that
// asked, a reply after its request's time is dropped, a closed window's
// requests never complete, and kinds without a key have one request at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/net/MessageCatalogue.h"
#include "overseer/CReplyRouter.h"

namespace orun {
namespace {

ConsoleMessage Reply(MessageId id, std::uint16_t parameter, std::vector<std::uint8_t> payload = {}) {
  return {Id(id), parameter, std::move(payload)};
}

ConsoleMessage Membership(std::uint16_t partyLine) {
  return Reply(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 0,
               {static_cast<std::uint8_t>(partyLine), static_cast<std::uint8_t>(partyLine >> 8), 0, 0});
}

TEST(ReplyRouter, OutOfOrderAnswersReachTheirRequestsAndLateOnesAreDropped) {
  CReplyRouter router;
  std::vector<std::string> log;
  const auto note = [&log](std::string who) {
    return [&log, who](const ConsoleMessage* reply) { log.push_back(who + (reply ? "" : " no reply")); };
  };
  int lineWindow = 0, listenWindow = 0, closedWindow = 0;
  ASSERT_TRUE(router.Expect(&lineWindow, Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE), 10010, note("10010"), 0));
  ASSERT_TRUE(router.Expect(&lineWindow, Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE), 10011, note("10011"), 0));
  ASSERT_TRUE(router.Expect(&listenWindow, Id(MessageId::ADMIN_BLOCKED_LISTEN_RESPONSE), 7, note("blocked 7"), 0));
  ASSERT_TRUE(router.Expect(&closedWindow, Id(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS), 3, note("closed"), 0));
  ASSERT_TRUE(router.Expect(&listenWindow, Id(MessageId::ADMIN_CLIENT_STATISTICS_RESPONSE), -1, note("stats"), 1000));
  // One statistics request at a time.
  EXPECT_FALSE(router.Expect(&lineWindow, Id(MessageId::ADMIN_CLIENT_STATISTICS_RESPONSE), -1, note("x"), 0));
  EXPECT_FALSE(router.Expect(&lineWindow, Id(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE), -1, note("x"), 0));
  router.Cancel(&closedWindow);

  EXPECT_TRUE(router.Route(Reply(MessageId::ADMIN_BLOCKED_LISTEN_RESPONSE, 7)));
  EXPECT_FALSE(router.Route(Reply(MessageId::ADMIN_BLOCKED_LISTEN_RESPONSE, 8)));  // another client's
  EXPECT_TRUE(router.Route(Membership(10011)));
  EXPECT_FALSE(router.Route(Reply(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, 3)));  // cancelled
  EXPECT_FALSE(router.Route(Reply(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 0, {1})));  // no party line
  EXPECT_TRUE(router.Route(Membership(10010)));
  EXPECT_EQ(log, (std::vector<std::string>{"blocked 7", "10011", "10010"}));

  EXPECT_EQ(router.MsUntilNextExpiry(2000), 4000);
  router.Expire(6000);
  EXPECT_EQ(log.back(), "stats no reply");
  EXPECT_FALSE(router.Route(Reply(MessageId::ADMIN_CLIENT_STATISTICS_RESPONSE, 0)));  // late
  EXPECT_EQ(router.PendingCount(), 0u);
  EXPECT_EQ(router.MsUntilNextExpiry(6000), -1);
}

}  // namespace
}  // namespace orun
