// The RTP session over real sockets on loopback: the headers it sends,
// advancing the timestamp without sending, latching to the first source,
// invalid datagrams raising the flag, reports and the BYE on the RTCP port,
// and a stream of random and damaged datagrams.
#include "common/net/CRtpSession.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/base/BigEndian.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/Loopback.h"
#include "tests/support/RtpTestPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::kLoopbackHost;

using Peer = test::CRtpTestPeer;

// The timestamp is 1000 times the sequence number, so neighbouring packets are stamped 1000 units
// apart however close together they are sent. The jitter check in the report test rests on that.
Bytes RtpBytes(std::uint16_t sequence, std::uint8_t payloadType = 0, Bytes payload = {1, 2, 3, 4},
               std::uint32_t ssrc = 0x11223344) {
  Bytes b(kRtpHeaderBytes);
  WriteRtpHeader({false, payloadType, sequence, 1000u * sequence, ssrc}, b.data());
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// A session opened on loopback with an 8000 Hz clock. RTP uses port and RTCP uses port + 1, so a
// test that sends reports must add one.
struct Session {
  CRtpSession rtp;
  std::uint16_t port = 0;
  Session() {
    // The lambda stores the port before it tries Open, so after the last attempt port holds the
    // number the session was opened on.
    EXPECT_TRUE(test::OpenOnFreePortPair([this](std::uint16_t p) {
      port = p;
      return rtp.Open(kLoopbackHost, p, 8000);
    })) << rtp.ErrorText();
  }
  // Waits for the next valid packet.
  bool Next(ReceivedRtpPacket* out) {
    return test::WaitFor([&] { return rtp.ReceiveNext(out); }, 5000);
  }
};

TEST(CRtpSession, SendsHeadersWithDefaultsExplicitFieldsAndTimestampAdvancedWithoutSending) {
  Session s;
  Peer peer;
  s.rtp.SetDefaultPayloadType(8);
  s.rtp.SetDefaultTimestampIncrement(160);
  // Both starting values are read from the session before anything is sent, so the expectations
  // below are offsets and hold wherever the numbering starts.
  const std::uint16_t firstSequence = s.rtp.NextSequence();
  const std::uint32_t firstTimestamp = s.rtp.NextTimestamp();
  const Bytes audio(160, 0xD5);

  ASSERT_TRUE(s.rtp.SendPacket(audio.data(), 160)) << "no destination yet: nothing goes out, yet no failure";
  s.rtp.SetDestination(peer.Address());
  ASSERT_TRUE(s.rtp.SendPacket(audio.data(), 160));
  // Timestamps from the start: the packet without destination takes 0, the next takes 160, and its
  // own 160 plus these 320 put the event at 640. The event adds 0, so the empty packet shares 640,
  // and its 160 puts the last one at 800.
  s.rtp.IncrementTimestamp(320);
  const std::uint8_t event[4] = {1, 0x10, 0, 160};
  ASSERT_TRUE(s.rtp.SendPacket(event, 4, 101, true, 0));
  ASSERT_TRUE(s.rtp.SendPacket(nullptr, 0, 121, false, 160));
  ASSERT_TRUE(s.rtp.SendPacket(audio.data(), 160));
  // With the header this payload is one byte over the limit. The refused packet must not appear in
  // packetsSent below.
  EXPECT_FALSE(s.rtp.SendPacket(audio.data(), kRtpMaxPacketBytes - kRtpHeaderBytes + 1)) << "larger than a packet";

  struct Expected {
    int payloadType;
    bool marker;
    std::uint16_t sequenceStep;
    std::uint32_t timestampStep;
    std::size_t payloadBytes;
  };
  const Expected expected[] = {
      {8, false, 1, 160, 160},     // the packet before had no destination but still counted
      {101, true, 2, 640, 4},      // + 160 of that packet + 320 advanced alone
      {121, false, 3, 640, 0},     // the event's increment was 0
      {8, false, 4, 800, 160},
  };
  for (const Expected& e : expected) {
    const Bytes b = peer.Receive();
    RtpPacketView v;
    ASSERT_TRUE(ReadRtpPacket(b.data(), static_cast<int>(b.size()), &v)) << "packet " << e.sequenceStep;
    EXPECT_EQ(v.payloadType, e.payloadType);
    EXPECT_EQ(v.marker, e.marker);
    // The cast is needed because the sum is computed as int: a first sequence of 65535 plus 1
    // would give 65536 and never match the 0 on the wire.
    EXPECT_EQ(v.sequence, static_cast<std::uint16_t>(firstSequence + e.sequenceStep)) << "wraps as 16 bits";
    EXPECT_EQ(v.timestamp, firstTimestamp + e.timestampStep) << "wraps as 32 bits";
    EXPECT_EQ(static_cast<std::size_t>(v.payloadBytes), e.payloadBytes);
    EXPECT_EQ(v.ssrc, s.rtp.Ssrc());
  }
  // Four packets reached the peer, with 160 + 4 + 0 + 160 = 324 payload bytes. The one without
  // destination used up a sequence number but is not counted as sent.
  EXPECT_EQ(s.rtp.Counters().packetsSent, 4u);
  EXPECT_EQ(s.rtp.Counters().payloadBytesSent, 324u);
}

TEST(CRtpSession, LatchesToTheFirstSourceAndDropsOthers) {
  Session s;
  Peer announced;  // the address the session description gave
  Peer actual;     // where the packets really come from
  Peer stranger;
  s.rtp.SetDestination(announced.Address());

  actual.Send(s.port, RtpBytes(7));
  ReceivedRtpPacket got;
  ASSERT_TRUE(s.Next(&got));
  EXPECT_TRUE(got.firstPacket);
  EXPECT_EQ(got.previousDestination, announced.Address());
  EXPECT_EQ(got.from, actual.Address());
  EXPECT_EQ(s.rtp.Destination(), actual.Address());
  EXPECT_EQ(got.packet.sequence, 7);
  EXPECT_EQ(Bytes(got.packet.payload, got.packet.payload + got.packet.payloadBytes), (Bytes{1, 2, 3, 4}));

  // The stranger sends first, so if its packet were let through, the next call would hand out
  // sequence 8 instead of 9.
  stranger.Send(s.port, RtpBytes(8));
  actual.Send(s.port, RtpBytes(9));
  ASSERT_TRUE(s.Next(&got));
  EXPECT_FALSE(got.firstPacket);
  EXPECT_EQ(got.packet.sequence, 9) << "the stranger's packet was dropped";
  EXPECT_EQ(s.rtp.Counters().foreignPackets, 1u);
  EXPECT_FALSE(s.rtp.TakeInvalidPacketSeen()) << "a foreign packet is valid, only not ours";

  const std::uint8_t frame[2] = {5, 6};
  ASSERT_TRUE(s.rtp.SendPacket(frame, 2));
  EXPECT_FALSE(actual.Receive().empty()) << "sent to the latched source";
}

TEST(CRtpSession, InvalidDatagramsRaiseTheFlagOnceAndAreNeverHandedOut) {
  Session s;
  Peer peer;
  // Apart from the version 1 row, each first byte has version 2 in its top bits, so the length is
  // what fails. 15 CSRC entries need 60 bytes where 2 follow the header; the extension claims 9
  // words, 36 bytes, with none left; the padding count of 9 exceeds the 2 bytes after the header.
  const Bytes invalid[] = {
      Bytes(5, 0x80),
      {0x40, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},            // version 1
      {0x8F, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2},      // 15 CSRC announced
      {0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9},  // extension past the end
      {0xA0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9},      // padding past the end
      Bytes(1600, 0x80),                                  // longer than a receive slot
  };
  for (const Bytes& d : invalid) {
    peer.Send(s.port, d);
    const auto before = s.rtp.Counters().invalidPackets;
    ReceivedRtpPacket got;
    // One datagram is under way at a time, so the rise by one and the flag belong to d. The inner
    // expectation runs on every poll, both before the datagram arrives and when it is consumed.
    ASSERT_TRUE(test::WaitFor([&] {
      EXPECT_FALSE(s.rtp.ReceiveNext(&got));
      return s.rtp.Counters().invalidPackets == before + 1;
    }, 5000)) << d.size() << " bytes";
    EXPECT_TRUE(s.rtp.TakeInvalidPacketSeen());
    EXPECT_FALSE(s.rtp.TakeInvalidPacketSeen()) << "read and cleared";
  }
  EXPECT_FALSE(s.rtp.HasDestination()) << "an invalid packet latches nothing";

  // The length field 2 means (2 + 1) * 4 = 12 bytes, but the datagram has 8. ServiceRtcp raises
  // the same flag that ReceiveNext does.
  peer.Send(static_cast<std::uint16_t>(s.port + 1), {0x81, 200, 0, 2, 1, 2, 3, 4}, true);  // report length past the end, on RTCP
  ASSERT_TRUE(test::WaitFor([&] {
    s.rtp.ServiceRtcp(0);
    return s.rtp.TakeInvalidPacketSeen();
  }, 5000));
}

TEST(CRtpSession, ReportsAboutEveryFiveSecondsWithSequenceWrapAndSaysByeAtClose) {
  Session s;
  Peer peer;
  for (const std::uint16_t sequence : {65534, 65535, 1}) peer.Send(s.port, RtpBytes(sequence));  // 0 lost
  ReceivedRtpPacket got;
  // All three must be taken in before the report is built, or the loss figures below would differ.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.Next(&got));
  s.rtp.ServiceRtcp(1000);  // starts the report clock
  EXPECT_EQ(s.rtp.NextReportDueMs(), 6000u);
  // One millisecond early, nothing may go out. A report sent here would precede the first frame
  // and arrive as type 201, failing the check for 200 below.
  s.rtp.ServiceRtcp(5999);
  const std::uint8_t frame[1] = {0};
  ASSERT_TRUE(s.rtp.SendPacket(frame, 1));
  s.rtp.ServiceRtcp(6000);
  EXPECT_EQ(s.rtp.NextReportDueMs(), 11000u);

  Bytes report = peer.Receive(5000, true);
  // 52 bytes are 8 of header and SSRC, 20 of sender information and 24 for one report block. RTCP
  // stores lengths in words less one, hence 52 / 4 - 1 = 12.
  ASSERT_GT(report.size(), 52u + 8);
  EXPECT_EQ(GetBe16(&report[2]), 52 / 4 - 1) << "SR with one block, then the SDES";
  EXPECT_EQ(report[0], 0x81);
  EXPECT_EQ(report[1], 200) << "a sender report: a packet went out";
  EXPECT_EQ(GetBe32(&report[4]), s.rtp.Ssrc());
  EXPECT_EQ(GetBe32(&report[20]), 1u) << "packets sent";
  EXPECT_EQ(GetBe32(&report[28]), 0x11223344u) << "the source reported on";
  // The first byte of this word is the fraction lost, so it is masked off to leave the 24-bit
  // total. From 65534 to 1 four packets were expected and three came.
  EXPECT_EQ(GetBe32(&report[32]) & 0xFFFFFF, 1u) << "sequence 0 lost";
  EXPECT_EQ(report[32], 256 / 4) << "fraction lost: one in four";
  // One wrap counts 65536, and the highest sequence after it is 1.
  EXPECT_EQ(GetBe32(&report[36]), 65536u + 1) << "extended highest sequence, across the wrap";
  EXPECT_GT(GetBe32(&report[40]), 0u) << "jitter: stamped far apart, arrived together";
  EXPECT_EQ(report[53], 202);

  // A receiver report has no sender information, so its block starts at byte 8 and the fraction
  // lost is at byte 12. That fraction covers the time since the previous report, so it falls back
  // to 0.
  s.rtp.ServiceRtcp(11000);
  report = peer.Receive(5000, true);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[1], 201) << "nothing sent since: a receiver report";
  EXPECT_EQ(report[8 + 4], 0) << "nothing lost since the last report";

  s.rtp.Close();
  report = peer.Receive(5000, true);
  ASSERT_GE(report.size(), 8u);
  // The BYE is the last 8 bytes: a 4-byte header with a count of one, then the SSRC. Ssrc() must
  // still answer after Close for the comparison to work.
  EXPECT_EQ(report[report.size() - 8], 0x81);
  EXPECT_EQ(report[report.size() - 7], 203) << "the compound ends with the BYE";
  EXPECT_EQ(GetBe32(&report[report.size() - 4]), s.rtp.Ssrc());
}

TEST(CRtpSession, RandomAndDamagedDatagramsAreCountedAndOnlyWholePacketsHandedOut) {
  Session s;
  Peer peer;
  const unsigned seed = 4733;
  std::mt19937 rng(seed);
  // One good packet first latches the session to this peer, and handed starts at 1 to include it.
  peer.Send(s.port, RtpBytes(1));
  ReceivedRtpPacket got;
  ASSERT_TRUE(s.Next(&got));
  std::uint64_t handed = 1;
  constexpr int kRounds = 3000;
  for (int round = 0; round < kRounds; ++round) {
    Bytes d;
    if (round % 2) {
      d = RtpBytes(static_cast<std::uint16_t>(round), static_cast<std::uint8_t>(rng() % 128), Bytes(rng() % 40, 7));
      // Up to two bits are flipped before the cut, because after it d may be empty and the modulo
      // would divide by zero.
      for (int flips = rng() % 3; flips > 0; --flips) d[rng() % d.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      d.resize(rng() % (d.size() + 1));
    } else {
      d.resize(rng() % 80);
      for (auto& b : d) b = static_cast<std::uint8_t>(rng());
    }
    peer.Send(s.port, d);
    // Drained every few datagrams, so the 32 kB socket buffer never overflows.
    if (round % 8 == 7 || round == kRounds - 1) {
      // Rounds count from 0 and the latching packet came before them, so after round 7 nine
      // datagrams have been sent.
      const auto sent = static_cast<std::uint64_t>(round + 2);
      ASSERT_TRUE(test::WaitFor([&] {
        while (s.rtp.ReceiveNext(&got)) {
          ++handed;
          EXPECT_LE(got.packet.payloadBytes, 40 + 4 + 60) << "SEED=" << seed;
          EXPECT_EQ(got.from, peer.Address());
        }
        const RtpSessionCounters& c = s.rtp.Counters();
        // Each datagram must end in one of the three counters, so the sum reaching sent shows that
        // none vanished or was counted twice.
        return c.packetsReceived + c.invalidPackets + c.foreignPackets == sent;
      }, 5000)) << "SEED=" << seed << " round " << round;
    }
  }
  EXPECT_EQ(handed, s.rtp.Counters().packetsReceived);
  EXPECT_GT(s.rtp.Counters().invalidPackets, 500u) << "SEED=" << seed;
  EXPECT_GT(handed, 500u) << "SEED=" << seed;
}

TEST(CRtpSession, OpenFailsWithATextWhenThePortsAreTaken) {
  Session first;
  CRtpSession second;
  EXPECT_FALSE(second.Open(kLoopbackHost, first.port, 8000));
  EXPECT_NE(std::string(second.ErrorText()), "");
  EXPECT_FALSE(second.IsOpen());
  // RTP on first.port - 1 pairs with RTCP on first.port, which is in use, so this attempt fails on
  // the second socket rather than the first.
  EXPECT_FALSE(second.Open(kLoopbackHost, static_cast<std::uint16_t>(first.port - 1), 8000)) << "its RTCP port is taken";
  EXPECT_FALSE(second.IsOpen()) << "the RTP socket it had opened is closed again";
}

TEST(CRtpSession, SendsReceivesAndReportsWithoutAllocating) {
  if (!test::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
  ASSERT_TRUE(test::AllocationCountingWorks());
  Session s;
  Peer peer;
  const Bytes incoming = RtpBytes(1);
  for (int i = 0; i < 20; ++i) peer.Send(s.port, incoming);
  const Bytes garbage(7, 0x80);
  // Seven bytes are shorter than an RTP header, so the rejecting path can run inside the counted
  // part too.
  peer.Send(s.port, garbage);
  ReceivedRtpPacket got;
  ASSERT_TRUE(s.Next(&got));
  const std::uint8_t frame[160] = {};
  int allocations = 0;
  {
    // The count is read before the block ends and the expectations stay outside it, so allocations
    // made by the test framework do not disturb the result.
    const test::CAllocationCount count;
    while (s.rtp.ReceiveNext(&got)) {
    }
    // The first call starts the report clock at 0, and the later one at kRtcpIntervalMs finds the
    // report due. That gives the one report expected at the end.
    s.rtp.ServiceRtcp(0);
    for (int i = 0; i < 20; ++i) (void)s.rtp.SendPacket(frame, 160);
    s.rtp.IncrementTimestampDefault();
    s.rtp.ServiceRtcp(kRtcpIntervalMs);
    allocations = count.Count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(s.rtp.Counters().reportsSent, 1u);
}

}  // namespace
}  // namespace orun
