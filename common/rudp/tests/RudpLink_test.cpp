/*
 * Exercises a pair of links through handshake, ordered delivery, acknowledgement, window, failure
 * and shutdown. The tests move time forward in ticks and can hold, drop or hand-deliver datagrams,
 * so each one fixes the exact order of events. They then check link state, timers, counters and
 * the record of what was sent. The last test swaps in its own transport to count allocations on
 * the data path.
 */
#include "common/rudp/RudpLink.h"

#include <gtest/gtest.h>

#include "common/rudp/tests/RudpPair.h"
#include "tests/support/AllocationCount.h"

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
    // In the second case the acceptor appears 60 ticks late, so the initiator has to come up
    // although its peer was absent at first.
    Advance(c.b_delay);
    ASSERT_TRUE(y.Create_Link(a_peer, 2, 1));
    ASSERT_TRUE(AdvanceUntil([&] { return x.Is_Link_Up() && y.Is_Link_Up(); }, c.within));
    EXPECT_EQ(x.ups, 1);
    EXPECT_EQ(y.ups, 1);
    EXPECT_EQ(y.m_connect_netaddr, kA);  // learned when passive
    // The first DATA of each side is numbered after its initial number.
    const std::uint16_t a_initial = static_cast<std::uint16_t>(x.m_tx_seqno);
    ASSERT_TRUE(x.Send("one"));
    // Remembers the end of the sent list, so that sent[before] is the first datagram that goes out
    // afterwards.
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
    // Leftover datagrams, such as kills from the two links, must not reach the next case's links.
    wire.clear();
    sent.clear();
  }
}

// Both sides send a START before either hears the other. Holding the wire lets the test deliver
// them one at a time, with the second arriving inside the hold-off of b.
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
  // One START from each side is enough; a further one would mean that the crossing caused a retry.
  EXPECT_EQ(CountSent(FLAG_START, kB) + CountSent(FLAG_START, kA), 2u);
}

// The acceptor is configured with port 0 and learns the port from the START. After the kill it
// must return to port 0, so that a peer on another port can connect.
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

TEST_F(RudpLinkTest, OutOfOrderArrivalsAreDeliveredInOrderAcrossTheWrap) {
  Connect();
  // Both sides just below the wrap, as if 65,530 messages had passed.
  a.m_tx_seqno = a.m_tx_ack_seqno = 65533;
  // The receiver's numbers must match the sender's, or the next message would fall outside its
  // expected sequence.
  b.m_rx_seqno = b.m_rx_ack_seqno = 65533;
  hold = true;
  ASSERT_TRUE(a.Send("d1"));
  ASSERT_TRUE(a.Send("d2"));
  Advance(1);
  ASSERT_EQ(wire.size(), 2u);
  const Datagram first = wire[0], second = wire[1];
  wire.clear();
  // The second message carries 65535 and the receiver stands at 65533, so the difference is 2 and
  // one message is missing.
  Deliver(second);  // d = 2: held
  EXPECT_EQ(b.ready, 0);
  EXPECT_EQ(b.m_statistics.out_of_order.total, 1u);
  Deliver(first);  // d = 1: both delivered, each with its event
  EXPECT_EQ(b.ready, 2);
  EXPECT_EQ(b.Read(), "d1");
  EXPECT_EQ(b.Read(), "d2");
  hold = false;
  for (const char* text : {"w1", "w2", "w3", "w4"}) {  // through 65535 and 0
    ASSERT_TRUE(AdvanceUntil([&] { return a.transmit_ready(); }, 200));
    ASSERT_TRUE(a.Send(text));
    ASSERT_TRUE(AdvanceUntil([&] { return b.m_rx_list.Count() == 1; }, 200));
    EXPECT_EQ(b.Read(), text);
  }
  // Six messages follow 65533: 65534, 65535, 0, 1, 2 and 3.
  EXPECT_EQ(b.m_rx_seqno, 3u);
  ASSERT_TRUE(AdvanceUntil([&] { return a.m_tx_ack_list.Empty(); }, 100));
  EXPECT_EQ(a.m_statistics.retransmitted.total, 0u);
}

// The first acknowledgement is thrown away, so a repeat of the same datagram stands for a sender
// that never heard it. The repeat must raise the re-received counter and bring a new
// acknowledgement, but no second ready event.
TEST_F(RudpLinkTest, DuplicateIsDeliveredOnceAndAcknowledgedAgainWithin50Ticks) {
  Connect();
  hold = true;
  ASSERT_TRUE(a.Send("once"));
  Advance(1);
  ASSERT_EQ(wire.size(), 1u);
  const Datagram data = wire.front();
  wire.clear();
  Deliver(data);
  ASSERT_TRUE(AdvanceUntil([&] { return !wire.empty(); }, 30));  // the delayed ACK
  EXPECT_EQ(wire.front().Flags(), FLAG_ACK);
  wire.clear();  // lost: A will not hear it
  Deliver(data);
  EXPECT_EQ(b.m_statistics.rereceived.total, 1u);
  ASSERT_TRUE(AdvanceUntil([&] { return !wire.empty(); }, 50));
  EXPECT_EQ(wire.front().Flags(), FLAG_ACK);
  EXPECT_EQ(wire.front().Ackno(), data.Seqno());
  EXPECT_EQ(b.ready, 1);
  hold = false;
}

// The owner of b takes three messages without freeing them, which uses up its receive buffers and
// closes the window. Freeing one must send an acknowledgement with a window of at least 1 and give
// a exactly one transmit-ready event.
TEST_F(RudpLinkTest, ZeroWindowStopsThePeerUntilABufferIsFreed) {
  Connect();
  for (const char* text : {"1", "2", "3"}) {
    ASSERT_TRUE(AdvanceUntil([&] { return a.transmit_ready(); }, 200));
    ASSERT_TRUE(a.Send(text));
    ASSERT_TRUE(AdvanceUntil([&] { return b.m_rx_list.Count() + b.held == 1 + b.held; }, 200));
    b.Take();  // the owner keeps all three
  }
  ASSERT_TRUE(AdvanceUntil([&] { return a.m_tx_ack_list.Empty(); }, 100));
  EXPECT_EQ(b.window(), 0u);
  EXPECT_EQ(a.m_tx_window, 0u);
  EXPECT_FALSE(a.transmit_ready());
  EXPECT_EQ(a.Get_Transmit_Buffer(), nullptr);
  // Taken before the release, so that the next datagram sent must be the one reopening the window.
  const std::size_t before = sent.size();
  RUDP_Buffer* one = b.Receive();
  EXPECT_EQ(one, nullptr);  // all taken
  b.Release();
  ASSERT_TRUE(AdvanceUntil([&] { return a.m_tx_window > 0; }, 25));
  ASSERT_GT(sent.size(), before);
  EXPECT_EQ(sent[before].Flags(), FLAG_ACK);
  EXPECT_GE(sent[before].Window(), 1u);
  EXPECT_EQ(a.tx_ready, 1);
}

struct AckCase {
  const char* name;
  bool peer08;
  bool progress;
  bool young;
  std::uint32_t retry_before;   // ticks left on the retry timer before
  std::uint32_t retry_after;    // expected ticks left after
  std::uint32_t failure_after;  // expected ticks left on the failure timer, 0 = unchanged
};

// Each case loads both timers of a with known values, delivers one hand-made acknowledgement and
// reads the ticks left. Two messages are outstanding, so progress releases the older one and
// leaves the other waiting.
TEST_F(RudpLinkTest, AcknowledgementsAdjustTheTimers) {
  const AckCase cases[] = {
      {"0x08 with progress", true, true, false, 10, 250, 2500},
      {"0x08 without progress", true, false, false, 10, 50, 0},
      {"progress, oldest young", false, true, true, 10, 250, 2500},
      {"progress, oldest not young", false, true, false, 10, 50, 0},
      {"no progress, oldest young", false, false, true, 10, 50, 1250},
      {"no progress, oldest not young", false, false, false, 120, 50, 1250},
  };
  Connect();
  // Datagrams from b are dropped, so its own acknowledgements cannot disturb the timers; data to b
  // still gets through.
  drop = [&](const Datagram& d) { return d.to == kA; };  // A hears nothing by itself
  for (const AckCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(AdvanceUntil([&] { return a.m_tx_ack_list.Empty() && a.transmit_ready(); }, 3000));
    ASSERT_TRUE(a.Send("x"));
    ASSERT_TRUE(a.Send("y"));
    Advance(1);
    ASSERT_EQ(a.m_tx_ack_list.Count(), 2u);
    // Thirty more ticks make the oldest outstanding message count as not young.
    if (!c.young) Advance(30);
    const std::uint32_t now = Get_Ticks();
    // Mostly 10 ticks are left and the timer has to move up; the last case starts at 120 and must
    // come down to 50.
    a.m_tx_retry_tout.Start(now, c.retry_before);
    a.m_tx_ack_tout.Start(now, 1000);
    Datagram ack;
    ack.bytes.assign(8, 0);
    // Header bytes by hand: destination, source, flags, the acknowledgement number high byte first
    // in 5 and 6, and the window in 7.
    ack.bytes[0] = static_cast<std::uint8_t>(a.m_srcid);
    ack.bytes[1] = static_cast<std::uint8_t>(a.m_destid);
    ack.bytes[2] = FLAG_ACK | (c.peer08 ? FLAG_PEER_08 : 0);
    // One past the last acknowledged number releases one message; the number itself releases none.
    const std::uint16_t ackno = static_cast<std::uint16_t>(a.m_tx_ack_seqno + (c.progress ? 1 : 0));
    ack.bytes[5] = static_cast<std::uint8_t>(ackno >> 8);
    ack.bytes[6] = static_cast<std::uint8_t>(ackno);
    ack.bytes[7] = 3;
    ack.from = kB;
    Deliver(ack);
    EXPECT_EQ(a.m_tx_retry_tout.Remaining(now), c.retry_after);
    // A table value of 0 means that the failure timer keeps the 1000 ticks loaded above.
    EXPECT_EQ(a.m_tx_ack_tout.Remaining(now), c.failure_after ? c.failure_after : 1000u);
    // An acknowledgement out of range releases nothing; its window applies.
    const std::uint32_t held = a.m_tx_ack_list.Count();
    ack.bytes[2] = FLAG_ACK;
    // A number 100 past the last one sent acknowledges nothing that exists, yet the window of 2
    // must still be taken over.
    ack.bytes[5] = static_cast<std::uint8_t>((a.m_tx_seqno + 100) >> 8);
    ack.bytes[6] = static_cast<std::uint8_t>(a.m_tx_seqno + 100);
    ack.bytes[7] = 2;
    Deliver(ack);
    EXPECT_EQ(a.m_tx_ack_list.Count(), held);
    EXPECT_EQ(a.m_tx_window, 2u);
    // Normal traffic resumes, so the outstanding messages are acknowledged before the next case.
    drop = nullptr;
    ASSERT_TRUE(AdvanceUntil([&] { return a.m_tx_ack_list.Empty(); }, 1000));
    // Reading everything frees the receive buffers of b, which lets its window return to 3.
    while (!b.Read().empty()) {
    }
    ASSERT_TRUE(AdvanceUntil([&] { return a.m_tx_window == 3; }, 100));  // the reopened window
    drop = [&](const Datagram& d) { return d.to == kA; };
  }
}

// With every datagram dropped, the link must give up after 2500 ticks. The retransmissions at 250,
// 375 and so on up to 2375 make 18, which is 2250 divided by 125.
TEST_F(RudpLinkTest, NoProgressFor2500TicksTakesTheLinkDownWithoutKill) {
  Connect();
  const std::uint32_t first_seqno = a.m_tx_seqno;
  drop = [&](const Datagram&) { return true; };
  ASSERT_TRUE(a.Send("lost"));
  Advance(1);
  // Taken after the first transmission, so the count below covers retransmissions alone.
  const std::size_t sent_before = sent.size();
  const std::uint32_t start = Get_Ticks();
  ASSERT_TRUE(AdvanceUntil([&] { return !a.Is_Link_Up(); }, 3000));
  EXPECT_EQ(Get_Ticks() - start, 2500u);  // counted from the first transmission
  EXPECT_EQ(a.downs, 1);
  EXPECT_EQ(CountSent(FLAG_KILL, kB, sent_before), 0u);
  // Retransmissions: first after 250 ticks, then every 125 until 2,375.
  EXPECT_EQ(CountSent(FLAG_DATA | FLAG_ACK, kB, sent_before), (2500u - 250u) / 125u);
  EXPECT_TRUE(a.Validate(0));
  const std::size_t down_at = sent.size();
  // The new START is due exactly 125 ticks after the link went down: none after 124, one after one
  // more.
  Advance(124);
  EXPECT_EQ(CountSent(FLAG_START, kB, down_at), 0u);
  Advance(1);
  ASSERT_EQ(CountSent(FLAG_START, kB, down_at), 1u);
  EXPECT_NE(sent.back().Seqno(), first_seqno);  // a new number (equal once in 32,768)
}

// A kill numbered 4 past the last received number is ignored, and one 3 past it takes the link
// down. The ignored case comes first, since it leaves the link up for the second.
TEST_F(RudpLinkTest, KillIsHonouredOnlyInRange) {
  Connect();
  struct KillCase {
    const char* name;
    std::uint16_t ahead;
    bool down;
  };
  const KillCase cases[] = {{"more than N ahead", 4, false}, {"N ahead", 3, true}};
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(AdvanceUntil([&] { return a.Is_Link_Up() && b.Is_Link_Up(); }, 3000));
    Datagram kill;
    kill.bytes.assign(8, 0);
    kill.bytes[0] = static_cast<std::uint8_t>(a.m_srcid);
    kill.bytes[1] = static_cast<std::uint8_t>(a.m_destid);
    kill.bytes[2] = FLAG_KILL;
    const std::uint16_t seqno = static_cast<std::uint16_t>(a.m_rx_seqno + c.ahead);
    kill.bytes[3] = static_cast<std::uint8_t>(seqno >> 8);
    kill.bytes[4] = static_cast<std::uint8_t>(seqno);
    kill.from = kB;
    Deliver(kill);
    EXPECT_EQ(a.Is_Link_Up(), !c.down);
  }
}

// Transmitting a buffer without payload must put it back in the free pool, making three again, and
// send no data. Destroying the link then sends one kill, and a second destroy reports false.
TEST_F(RudpLinkTest, DestroyWhenUpKillsThePeerAndEmptyTransmitSendsNothing) {
  Connect();
  RUDP_Buffer* empty = a.Get_Transmit_Buffer();
  ASSERT_NE(empty, nullptr);
  const std::size_t before = sent.size();
  a.Transmit(empty);
  Advance(5);
  EXPECT_EQ(CountSent(FLAG_DATA | FLAG_ACK, kB, before), 0u);
  EXPECT_EQ(a.m_tx_free_pool.Count(), 3u);
  EXPECT_TRUE(a.Destroy_Link());
  EXPECT_EQ(a.downs, 1);
  EXPECT_EQ(a.m_link_state, LINK_IDLE);
  EXPECT_EQ(CountSent(FLAG_KILL, kB, before), 1u);
  Pass();
  EXPECT_FALSE(b.Is_Link_Up());
  EXPECT_EQ(b.downs, 1);
  EXPECT_FALSE(a.Destroy_Link());
}

TEST_F(RudpLinkTest, DataPathAllocatesNothing) {
  if (!test::kAllocationsCounted) GTEST_SKIP() << "allocations are not counted under a sanitizer";
  ASSERT_TRUE(test::AllocationCountingWorks());
  Connect();
  // A wire of fixed buffers, so that only the library's own work is counted.
  RUDP_Buffer in_flight[8];
  netaddr from[8];
  int queued = 0;
  Set_Rudp_Transport([&](const std::uint8_t* data, std::uint32_t length, netaddr to) {
    // A full wire refuses the datagram instead of growing, because growth would allocate.
    if (queued == 8) return -1;
    std::memcpy(in_flight[queued].m_message, data, length);
    in_flight[queued].m_length = length;
    // The sender is the other end: what goes to kB came from kA, and routing compares this address
    // with the link's peer.
    from[queued++] = to == kB ? kA : kB;
    return static_cast<int>(length);
  });
  const char payload[64] = {};
  int delivered = 0;
  // Counting starts after the connection and the transport are set up, so their allocations do not
  // matter.
  test::CAllocationCount count;
  for (int round = 0; round < 2000; ++round) {
    if (RUDP_Buffer* out = a.Get_Transmit_Buffer()) {
      Put_Payload(out->m_message, out->m_length, out->Append_Payload(sizeof payload), payload, sizeof payload);
      a.Transmit(out);
    }
    Task_Process_Links();
    // The bound is read again on each turn, so a datagram sent during a delivery is delivered in
    // the same round.
    for (int i = 0; i < queued; ++i) Task_Deliver(&in_flight[i], from[i]);
    queued = 0;
    while (RUDP_Buffer* in = b.Receive()) {
      b.Free_Receive_Buffer(in);
      ++delivered;
    }
    // Ten ticks a round let the acknowledgement timers run.
    clock.AdvanceMs(kRudpTickMs * 10);
  }
  EXPECT_EQ(count.Count(), 0);
  // Guards against an empty success: zero allocations mean little unless most of the 2000 rounds
  // moved a message.
  EXPECT_GT(delivered, 1000);
}

}  // namespace
}  // namespace orun
