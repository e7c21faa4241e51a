/*
 * Checks how links get their table slots, how a datagram finds its link and which messages count
 * as valid; no test here starts the task. The table tests only create and destroy links and look
 * at the slots and the count. The routing tests build on RudpPair and hand datagrams straight to
 * Deliver, which validates both links after each one. The validity test passes bare byte arrays to
 * Is_Valid_Message.
 */
#include "common/rudp/RudpTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "common/rudp/tests/RudpPair.h"

namespace orun {
namespace {

using test::Address;
using test::CEventLink;
using test::Datagram;
using test::RudpPair;

// The count is the highest used slot plus one, not the number of live links. Freeing slot 30
// leaves it at 32 because slot 31 is still taken; freeing 31 then brings it to 30, as slot 29 is
// the last in use.
TEST(RudpTaskTable, ThirtyTwoLinksThenRefusalAndTheCountShrinksPastEmptySlots) {
  std::unique_ptr<CEventLink> links[33];
  for (int i = 0; i < 33; ++i) {
    links[i] = std::make_unique<CEventLink>();
    const bool created = links[i]->Create_Link(Address("127.0.0.9", static_cast<std::uint16_t>(6000 + i)), 1, 1);
    EXPECT_EQ(created, i < 32) << i;
  }
  EXPECT_EQ(Task_Links_Count(), 32u);
  links[30]->Destroy_Link();
  EXPECT_EQ(Task_Links_Count(), 32u);
  links[31]->Destroy_Link();
  EXPECT_EQ(Task_Links_Count(), 30u);  // past the empty slot 30
  links[5]->Destroy_Link();
  ASSERT_TRUE(links[32]->Create_Link(Address("127.0.0.9", 7000), 1, 1));
  EXPECT_EQ(links[32]->m_srcid, 5u);  // the lowest free slot
  // Links 5, 30 and 31 are destroyed a second time here, so Destroy_Link must accept a link that
  // has no slot.
  for (auto& link : links) link->Destroy_Link();
  EXPECT_EQ(Task_Links_Count(), 0u);
}

// On the same address and port, one equal service is enough for a refusal: 1/9 and 9/2 both clash
// with 1/2, while 3/4 does not.
TEST(RudpTaskTable, DuplicatesAreRefusedExceptWithPortZero) {
  struct Case {
    const char* name;
    std::uint16_t port;
    std::uint32_t connect, accept;
    bool second_created;
  };
  const Case cases[] = {
      {"same port, same services", 6100, 1, 2, false},
      {"same port, same connect service", 6100, 1, 9, false},
      {"same port, same accept service", 6100, 9, 2, false},
      {"same port, other services", 6100, 3, 4, true},
      {"port 0", 0, 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case creates 1/2 again, mostly on port 6100, so both links must leave the table when
    // they go out of scope.
    CEventLink first, second;
    ASSERT_TRUE(first.Create_Link(Address("127.0.0.9", c.port), 1, 2));
    EXPECT_EQ(second.Create_Link(Address("127.0.0.9", c.port), c.connect, c.accept), c.second_created);
    EXPECT_FALSE(first.Create_Link(Address("127.0.0.9", 1), 5, 5));  // already created
  }
  CEventLink invalid;
  EXPECT_FALSE(invalid.Create_Link(netaddr{}, 1, 1));
  // A service travels in one byte of the START, so 256 does not fit.
  EXPECT_FALSE(invalid.Create_Link(Address("127.0.0.9", 1), 256, 1));
  const netaddr proxies[3] = {};
  EXPECT_FALSE(invalid.Create_Link(Address("127.0.0.9", 1), 1, 1, 3, proxies));
  EXPECT_FALSE(invalid.Create_Link(Address("127.0.0.9", 0), 1, 1, 1, proxies));
}

class RudpRouting : public RudpPair {};

TEST_F(RudpRouting, UnknownAddressesAreDroppedAndANewPortReachesThePassiveLink) {
  netaddr any_port = kA;
  any_port.port = 0;
  ASSERT_TRUE(b.Create_Link(any_port, 2, 1));
  Datagram start;
  // Byte 0 names the service b accepts (1), byte 1 the sender's slot (7, later b's m_destid),
  // bytes 3 and 4 the sequence number 0x1234 and byte 7 the window.
  start.bytes = {1, 7, FLAG_START, 0x12, 0x34, 0, 0, 3};
  start.from = Address("127.0.0.3", 5001);  // another host
  Deliver(start);
  EXPECT_EQ(b.m_link_state, LINK_START);
  start.bytes[0] = 9;  // another service
  start.from = Address("127.0.0.1", 6123);
  Deliver(start);
  EXPECT_EQ(b.m_link_state, LINK_START);
  start.bytes[0] = 1;
  Deliver(start);
  EXPECT_EQ(b.m_link_state, LINK_START_ACK);
  EXPECT_EQ(b.m_connect_netaddr, start.from);
  EXPECT_EQ(b.m_destid, 7u);
  // A message for its slot from another port of that host is dropped.
  Datagram data;
  // Once the link has its peer, byte 0 carries the receiver's slot instead of a service, and the
  // sender's port must match the one learned from the START (6123).
  data.bytes = {static_cast<std::uint8_t>(b.m_srcid), 7, FLAG_ACK, 0x12, 0x35, 0, 0, 3};
  data.from = Address("127.0.0.1", 6124);
  RUDP_Buffer message;
  std::memcpy(message.m_message, data.bytes.data(), data.bytes.size());
  message.m_length = static_cast<std::uint32_t>(data.bytes.size());
  EXPECT_EQ(route_message(data.from, &message), nullptr);
  EXPECT_EQ(route_message(start.from, &message), &b);
}

// A START takes 0, 6 or 12 payload bytes, but none together with ACK. UP needs ACK, DATA needs at
// least one byte, and FLAG_PEER_08 is accepted only beside ACK.
TEST(RudpMessage, ValidityFollowsTheFlagsAndPayload) {
  struct Case {
    std::uint8_t flags;
    std::uint32_t payload;
    bool valid;
  };
  const Case cases[] = {
      {FLAG_START, 0, true},          {FLAG_START, 6, true},           {FLAG_START, 12, true},
      {FLAG_START, 7, false},         {FLAG_START | FLAG_ACK, 0, true}, {FLAG_START | FLAG_ACK, 6, false},
      {FLAG_START | FLAG_UP, 0, false}, {FLAG_START | FLAG_KILL, 0, false}, {FLAG_KILL, 0, true},
      {FLAG_KILL | FLAG_ACK, 0, true}, {FLAG_KILL, 1, false},          {FLAG_KILL | FLAG_DATA, 1, false},
      {FLAG_UP | FLAG_ACK, 0, true},  {FLAG_UP, 0, false},             {FLAG_UP | FLAG_ACK | FLAG_NOP, 0, false},
      {FLAG_DATA | FLAG_ACK, 1, true}, {FLAG_DATA, 1, true},           {FLAG_DATA | FLAG_ACK, 0, false},
      {FLAG_DATA | FLAG_PEER_08, 1, false}, {FLAG_DATA | FLAG_ACK | FLAG_PEER_08, 1, true},
      {FLAG_DATA | FLAG_NOP, 1, false}, {FLAG_NOP | FLAG_ACK, 0, true}, {FLAG_NOP, 1, false},
      {FLAG_ACK, 0, true},            {FLAG_ACK | FLAG_PEER_08, 0, true}, {FLAG_ACK, 1, false},
      {FLAG_PEER_08, 0, false},       {0, 0, false},                    {0x80 | FLAG_ACK, 0, false},
      {FLAG_DATA | FLAG_ACK, SIZE_MESSAGE - SIZE_HEADER, true},
  };
  for (const Case& c : cases) {
    std::uint8_t message[SIZE_MESSAGE] = {};
    message[2] = c.flags;
    EXPECT_EQ(Is_Valid_Message(message, SIZE_HEADER + c.payload), c.valid)
        << "flags 0x" << std::hex << int(c.flags) << std::dec << " payload " << c.payload;
  }
  // The flags are valid here, so only the length can cause the refusal.
  std::uint8_t short_message[7] = {0, 0, FLAG_ACK};
  EXPECT_FALSE(Is_Valid_Message(short_message, 7));
  EXPECT_FALSE(Is_Valid_Message(nullptr, 8));
}

TEST_F(RudpRouting, RandomDatagramsNeverBreakALink) {
  Connect();
  // The fixed seed makes each run send the same datagrams.
  std::mt19937 random(12345);
  for (int i = 0; i < 20000; ++i) {
    Datagram d;
    d.bytes.resize(random() % 40);
    for (auto& byte : d.bytes) byte = static_cast<std::uint8_t>(random());
    // Half of these get 0 or 1 as first byte, the slots of the two connected links, so that many
    // get past the slot lookup.
    if (d.bytes.size() > 1 && random() % 2) d.bytes[0] = static_cast<std::uint8_t>(random() % 2);
    d.from = random() % 2 ? kA : kB;
    if (d.bytes.size() < SIZE_HEADER) d.bytes.resize(SIZE_HEADER + random() % 3);
    Deliver(d);
    if (i % 100 == 0) Advance(1);
  }
  // Read returns an empty string only when no message is left, since a DATA message has at least
  // one byte.
  while (!b.Read().empty()) {
  }
  a.Release();
  EXPECT_TRUE(a.Validate(0));
  EXPECT_TRUE(b.Validate(0));
}

}  // namespace
}  // namespace orun
