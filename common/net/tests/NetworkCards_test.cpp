/*
 * Checks how a machine's IPv4 addresses are ordered, filtered and looked up. Two tests feed
 * nothing from the fake: one calls the pure ordering function, the other reads the real machine.
 * The fixture's tests install FakeSource, which serves g_fakeAddresses or fails on g_fakeFails,
 * and then drive the query and lookup calls through it.
 */
#include "common/net/NetworkCards.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orun {
namespace {

constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

TEST(NetworkCards, ListsCardsInAddressOrderWithLoopbackLastAndAtMostTen) {
  using List = std::vector<std::string>;
  EXPECT_EQ(OrderNetworkCardAddresses({{Ip(127, 0, 0, 1), true}, {Ip(192, 168, 1, 5)}, {Ip(169, 254, 10, 20)}}),
            (List{"169.254.10.20", "192.168.1.5", "127.0.0.1"}));
  // Address 0 is dropped, and below a repeated address is listed once.
  EXPECT_EQ(OrderNetworkCardAddresses({{0}, {Ip(127, 0, 0, 1), true}}), (List{"127.0.0.1"}));
  EXPECT_EQ(OrderNetworkCardAddresses({{Ip(10, 0, 0, 2)}, {Ip(10, 0, 0, 2)}}), (List{"10.0.0.2"}));
  EXPECT_EQ(OrderNetworkCardAddresses({}), List{});

  std::vector<InterfaceAddress> many{{Ip(127, 0, 0, 1), true}};
  for (std::uint32_t i = 12; i >= 1; --i) many.push_back({Ip(10, 0, 0, i)});
  const List listed = OrderNetworkCardAddresses(many);
  ASSERT_EQ(listed.size(), 10u);
  EXPECT_EQ(listed.front(), "10.0.0.1");
  EXPECT_EQ(listed.back(), "10.0.0.10");
}

std::vector<InterfaceAddress> g_fakeAddresses;
bool g_fakeFails = false;
bool FakeSource(std::vector<InterfaceAddress>* out, int* error) {
  if (g_fakeFails) {
    *error = EACCES;
    return false;
  }
  *out = g_fakeAddresses;
  return true;
}

class NetworkCardsWithFakeSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared here because one test leaves it true; g_fakeAddresses is not cleared, so each test
    // assigns its own.
    g_fakeFails = false;
    SetInterfaceAddressSource(FakeSource);
  }
  void TearDown() override { SetInterfaceAddressSource(nullptr); }
};

TEST_F(NetworkCardsWithFakeSystem, LocalAddressSkipsLoopbackAndLinkLocal) {
  g_fakeAddresses = {{Ip(127, 0, 0, 1), true}, {Ip(169, 254, 10, 20)}, {Ip(192, 168, 1, 5)}};
  std::string local;
  EXPECT_EQ(GetNetworkCardIpAddressCount(), 3);
  EXPECT_TRUE(GetLocalIpAddress(&local));
  EXPECT_EQ(local, "192.168.1.5");
  EXPECT_EQ(GetNetworkCardIpAddress(2), "127.0.0.1");
  EXPECT_EQ(GetNetworkCardIpAddress(3), "");
  EXPECT_EQ(GetNetworkCardIpAddress(-1), "");

  g_fakeAddresses = {{Ip(169, 254, 10, 20)}, {Ip(127, 0, 0, 1), true}};
  QueryNetworkCardIpAddresses();
  EXPECT_FALSE(GetLocalIpAddress(&local));
}

TEST_F(NetworkCardsWithFakeSystem, IsLocalIpAddressSeesAnAddressAddedLater) {
  g_fakeAddresses = {{Ip(127, 0, 0, 1), true}};
  EXPECT_EQ(GetNetworkCardIpAddressCount(), 1);
  EXPECT_FALSE(IsLocalIpAddress("10.1.2.3"));
  g_fakeAddresses.push_back({Ip(10, 1, 2, 3)});
  // No query is made after the push_back, so a miss has to make the lookup read the table again.
  EXPECT_TRUE(IsLocalIpAddress("10.1.2.3"));
  EXPECT_FALSE(IsLocalIpAddress("10.1.2.30"));
  EXPECT_TRUE(IsLocalIpAddress("127.0.0.1"));  // a loopback-only machine still has a card
}

TEST_F(NetworkCardsWithFakeSystem, AnUnreadableTableLeavesTheListEmpty) {
  g_fakeAddresses = {{Ip(10, 1, 2, 3)}};
  // Fills the list first, so the later count of 0 proves that a failed query empties it.
  QueryNetworkCardIpAddresses();
  g_fakeFails = true;
  QueryNetworkCardIpAddresses();
  EXPECT_EQ(GetNetworkCardIpAddressCount(), 0);
  EXPECT_FALSE(IsLocalIpAddress("10.1.2.3"));
}

TEST(NetworkCards, ThisMachineListsItsLoopbackLast) {
  QueryNetworkCardIpAddresses();
  const int count = GetNetworkCardIpAddressCount();
  ASSERT_GE(count, 1);
  EXPECT_EQ(GetNetworkCardIpAddress(count - 1).rfind("127.", 0), 0u) << GetNetworkCardIpAddress(count - 1);
  EXPECT_TRUE(IsLocalIpAddress("127.0.0.1"));
}

}  // namespace
}  // namespace orun
