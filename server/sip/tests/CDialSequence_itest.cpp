// Digits from a dial string reach a real peer as RFC 4733 packets over the
// call's RTP session on loopback, paced by the sequence's own deadlines on a
// clock the test moves.
#include "server/sip/CDialSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/net/CRtpSession.h"
#include "tests/support/Loopback.h"
#include "tests/support/RtpTestPeer.h"

namespace orun {
namespace {

// One received packet, with the time on the test's clock at which its step ran, not the time it
// arrived.
struct SentPacket {
  std::uint64_t atMs;
  RtpPacketView rtp;
  TelephoneEvent event;
  int payloadBytes;
};

class DialSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::OpenOnFreePortPair([this](std::uint16_t p) { return m_rtp.Open(test::kLoopbackHost, p, 8000); }));
    m_rtp.SetDestination(m_peer.Address());
    // Taken before any digit is sent, because the tests check timestamps as offsets from it.
    m_start = m_rtp.NextTimestamp();
  }

  // Steps at each deadline until the sequence ends (bounded), collecting what the peer got.
  std::vector<SentPacket> Run(std::uint64_t startMs) {
    std::vector<SentPacket> sent;
    std::uint64_t now = startMs;
    // The step limit turns a sequence that never ends into a failed expectation below instead of a
    // hanging test.
    for (int steps = 0; m_dial.IsDialling() && steps < 1000; ++steps) {
      now = m_dial.NextStepDueMs();
      // The counter tells how many packets this step sent, so Receive is called just that often
      // and a step that sends nothing does not wait for one.
      const auto before = m_rtp.Counters().packetsSent;
      m_dial.Step(now, m_rtp);
      for (auto n = before; n < m_rtp.Counters().packetsSent; ++n) {
        m_bytes.push_back(m_peer.Receive());
        const auto& b = m_bytes.back();
        SentPacket p{now, {}, {}, 0};
        EXPECT_TRUE(ReadRtpPacket(b.data(), static_cast<int>(b.size()), &p.rtp));
        p.payloadBytes = p.rtp.payloadBytes;
        EXPECT_TRUE(ReadTelephoneEvent(p.rtp.payload, p.rtp.payloadBytes, &p.event));
        sent.push_back(p);
      }
    }
    EXPECT_FALSE(m_dial.IsDialling());
    return sent;
  }

  test::CRtpTestPeer m_peer;
  CRtpSession m_rtp;
  CDialSequence m_dial;
  std::uint32_t m_start = 0;
  // Kept for the whole test and never cleared, so m_bytes[i] belongs to sent[i] only for the first
  // Run of a test.
  std::vector<std::vector<std::uint8_t>> m_bytes;
};

TEST_F(DialSequenceTest, OneDigitIsTenPacketsOnOneTimestampWithTheirMarkersDurationsEndsAndGaps) {
  m_dial.Configure(101, 8);
  m_dial.Start("1", 1000);
  const auto sent = Run(1000);
  ASSERT_EQ(sent.size(), 10u);
  // Durations are in timestamp units, 8 per ms here: 160 is 20 ms and 800 is 100 ms. The first
  // value is sent three times with the marker, and the last three packets repeat 800 with the end
  // bit.
  const std::uint16_t durations[] = {160, 160, 160, 320, 480, 640, 800, 800, 800, 800};
  // Added up, the packets leave at 0, 5, 10, 20, 40, 60, 80, 100, 105 and 110 ms after the first
  // one.
  const int gapsMs[] = {5, 5, 10, 20, 20, 20, 20, 5, 5};
  EXPECT_EQ(sent[0].atMs, 1500u) << "the first step 500 ms after the start";
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].rtp.payloadType, 101);
    EXPECT_EQ(sent[i].rtp.marker, i < 3);
    EXPECT_EQ(sent[i].rtp.timestamp, m_start) << "one timestamp for the whole digit";
    EXPECT_EQ(sent[i].payloadBytes, 4);
    EXPECT_EQ(sent[i].event.event, 1);
    EXPECT_EQ(sent[i].event.volume, 16);
    EXPECT_EQ(sent[i].event.duration, durations[i]);
    EXPECT_EQ(sent[i].event.end, i >= 7);
    EXPECT_EQ(m_bytes[i][kRtpHeaderBytes + 1], i >= 7 ? 0x90 : 0x10) << "end bit and volume 16";
    if (i > 0) {
      EXPECT_EQ(sent[i].atMs - sent[i - 1].atMs, static_cast<std::uint64_t>(gapsMs[i - 1]));
    }
  }
  EXPECT_EQ(m_rtp.NextTimestamp(), m_start + 200 * 8) << "the next digit 200 ms later in timestamp";
}

TEST_F(DialSequenceTest, DialStringSendsDigitsPausesAndSkipsOtherCharacters) {
  m_dial.Configure(96, 16);
  // The "x" yields no packets and takes no time, "p" is a pause of 1000 ms, and "#" is event 11,
  // so three digits give 30 packets.
  m_dial.Start("1x2p#", 0);
  const auto sent = Run(0);
  ASSERT_EQ(sent.size(), 30u);
  const std::uint8_t events[] = {1, 2, 11};
  // At 16 units per ms the second digit starts 3200 units after the first and the third 22400
  // after it. Timestamps advance 200 ms per digit, while the sending clock takes 210: 110 for the
  // packets and 100 for the gap.
  const std::uint32_t timestamps[] = {0, 200 * 16, (400 + 1000) * 16};
  for (int digit = 0; digit < 3; ++digit) {
    SCOPED_TRACE(digit);
    const SentPacket& first = sent[digit * 10];
    EXPECT_EQ(first.event.event, events[digit]);
    EXPECT_EQ(first.rtp.timestamp, m_start + timestamps[digit]);
    EXPECT_EQ(first.event.duration, 20 * 16);
    EXPECT_EQ(sent[digit * 10 + 9].rtp.timestamp, first.rtp.timestamp);
  }
  EXPECT_EQ(sent[10].atMs - sent[9].atMs, 100u) << "the gap after a digit";
  EXPECT_EQ(sent[20].atMs - sent[19].atMs, 100u + 1000u) << "then the pause";
}

TEST_F(DialSequenceTest, NothingIsSentWithoutANegotiatedEventTypeOrForANonDigit) {
  m_dial.Configure(-1, 8);
  m_dial.Start("123", 0);
  EXPECT_FALSE(m_dial.IsDialling());
  // Stepping while idle must send nothing; the packet count at the end of this test, 10 for the
  // "*" alone, proves it.
  m_dial.Step(10000, m_rtp);

  m_dial.Configure(101, 8);
  m_dial.StartDigit('x', 0);
  EXPECT_TRUE(Run(0).empty());
  m_dial.StartDigit('*', 0);
  const auto sent = Run(0);
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[0].atMs, 10u) << "a single digit starts 10 ms from now";
  EXPECT_EQ(sent[0].event.event, 10);
  EXPECT_EQ(m_rtp.Counters().packetsSent, 10u);
}

TEST_F(DialSequenceTest, ALongDialStringKeepsTheDigitsThatFit) {
  m_dial.Configure(101, 8);
  m_dial.Start(std::string(40, '5'), 0);
  // Digits beyond the table are dropped and the rest still go out. The string must stay longer
  // than the table: if kMaxEntries grew past 41, all 40 digits would fit and give 400 packets,
  // fewer than expected here.
  EXPECT_EQ(Run(0).size(), (CDialSequence::kMaxEntries - 1) * 10u);
}

}  // namespace
}  // namespace orun
