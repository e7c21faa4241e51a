#include "common/rudp/RudpLink.h"

#include <gtest/gtest.h>

#include "common/rudp/tests/RudpPair.h"

namespace orun {
namespace {

using test::Datagram;
using test::RudpPair;

class RudpLinkTest : public RudpPair {};

struct HandshakeCase {
  const char* name;
  bool b_passive;       // B configured with port 0
  std::uint32_t b_delay;  // ticks between the two creations
  std::uint32_t within;   // ticks until both are up
};

TEST_F(RudpLinkTest, HandshakesComeUpAsInitiatorAndAcceptor) {
  const HandshakeCase cases[] = {
      {"initiator to passive acceptor", true, 0, 200},
      {"acceptor created later", false, 60, 200},
  };
  for (const HandshakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::CEventLink x, y;
    netaddr a_peer = kA;
    if (c.b_passive) a_peer.port = 0;
    ASSERT_TRUE(x.Create_Link(kB, 1, 2));
    Advance(c.b_delay);
    ASSERT_TRUE(y.Create_Link(a_peer, 2, 1));
    ASSERT_TRUE(AdvanceUntil([&] { return x.Is_Link_Up() && y.Is_Link_Up(); }, c.within));
    EXPECT_EQ(x.ups, 1);
    EXPECT_EQ(y.ups, 1);
    EXPECT_EQ(y.m_connect_netaddr, kA);  // learned when passive
    // The first DATA of each side is numbered after its initial number.
    const std::uint16_t a_initial = static_cast<std::uint16_t>(x.m_tx_seqno);
    ASSERT_TRUE(x.Send("one"));
    const std::size_t before = sent.size();
    Advance(1);
    ASSERT_GT(sent.size(), before);
    EXPECT_EQ(sent[before].Flags(), FLAG_DATA | FLAG_ACK);
    EXPECT_EQ(sent[before].Seqno(), seqno_next(a_initial));
    ASSERT_TRUE(AdvanceUntil([&] { return y.ready == 1; }, 10));
    EXPECT_EQ(y.Read(), "one");
    ASSERT_TRUE(x.Validate(0) && y.Validate(0));
    x.Destroy_Link();
    y.Destroy_Link();
    wire.clear();
    sent.clear();
  }
}

TEST_F(RudpLinkTest, CrossingStartsMeetTheHoldOff) {
  hold = true;
  ASSERT_TRUE(a.Create_Link(kB, 1, 2));
  ASSERT_TRUE(b.Create_Link(kA, 2, 1));
  ASSERT_TRUE(AdvanceUntil([&] { return wire.size() == 2; }, 200));  // both STARTs on the wire
  ASSERT_EQ(a.m_link_state, LINK_STARTED);
  ASSERT_EQ(b.m_link_state, LINK_STARTED);
  const Datagram to_b = wire.front(), to_a = wire.back();
  wire.clear();
  Deliver(to_b);
  EXPECT_EQ(b.m_link_state, LINK_STARTED);  // holds off 5 ticks
  Advance(1);
  Deliver(to_a);
  hold = false;
  ASSERT_TRUE(AdvanceUntil([&] { return a.Is_Link_Up() && b.Is_Link_Up(); }, 20));
  EXPECT_EQ(CountSent(FLAG_START, kB) + CountSent(FLAG_START, kA), 2u);
}

TEST_F(RudpLinkTest, PassiveLinkForgetsLearnedPortWhenDown) {
  netaddr any_port = kA;
  any_port.port = 0;
  ASSERT_TRUE(a.Create_Link(kB, 1, 2));
  ASSERT_TRUE(b.Create_Link(any_port, 2, 1));
  ASSERT_TRUE(AdvanceUntil([&] { return a.Is_Link_Up() && b.Is_Link_Up(); }, 200));
  EXPECT_EQ(b.m_connect_netaddr, kA);
  a.Destroy_Link();  // sends KILL
  Pass();
  EXPECT_FALSE(b.Is_Link_Up());
  EXPECT_EQ(b.downs, 1);
  EXPECT_EQ(b.m_connect_netaddr, any_port);
}
}  // namespace
}  // namespace orun
