/*
 * Drives a Delec channel protocol with encoded frames and checks the labels, selectors and drop
 * count that result in a test session world. Each payload is encoded, pushed byte by byte through
 * the stream parser and handed to the protocol as a frame. Time moves only when a test advances
 * the manual clock and runs the timers, so the delayed selector rebuild falls at an exact moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/records/ClientTypes.h"
#include "platform/Clock.h"
#include "server/links/CDelecChannelProtocol.h"
#include "server/session/tests/SessionTestSupport.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kPanel = 4;

class DelecChannelProtocolTest : public ::testing::Test {
 protected:
  DelecChannelProtocolTest() { SetProcessClock(&m_clock); }
  // This body runs before m_clock is destroyed, so the process clock is not left pointing at a
  // dead object.
  ~DelecChannelProtocolTest() override { SetProcessClock(nullptr); }

  void SetUp() override {
    m_world.AddClient(kPanel, 10, "PANEL");
    m_queue.Enable();
    m_protocol.OnConnected();
  }

  // The frame as the matrix sends it, through the stream parser.
  void Receive(std::uint8_t id, const Bytes& payload) {
    std::uint8_t wire[kDelecMaxFrameBytes];
    const std::size_t n = EncodeDelecFrame(++m_sequence, id, payload.data(), payload.size(), wire, sizeof wire);
    ASSERT_NE(n, 0u);
    for (std::size_t i = 0; i < n; ++i)
      if (m_parser.PushByte(wire[i])) m_protocol.OnFrame(m_parser.Frame());
  }
  void ElementConfig(std::uint8_t layer, std::uint8_t key, std::uint16_t clearance, const std::string& text) {
    // The clearance goes low byte first, so 0x0400 is sent as 00 04. The text length is byte 12
    // and the text follows it.
    Bytes payload{layer, key, 0xFF, 0x10, static_cast<std::uint8_t>(clearance), static_cast<std::uint8_t>(clearance >> 8),
                  0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(text.size())};
    payload.insert(payload.end(), text.begin(), text.end());
    Receive(0x31, payload);
  }
  void Advance(std::uint64_t ms) {
    m_clock.AdvanceMs(ms);
    m_protocol.RunTimers();
  }
  tagSelectorAssignments& Selectors() { return *m_world.configuration->SelectorAssignments().Get(kPanel); }
  // Reading clears the mark, so each call reports only what changed since the previous one.
  bool SelectorsMarked() { return m_world.configuration->TestAndClearSelectorAssignmentsChanged(kPanel); }

  CManualClock m_clock;
  test::CSessionWorld m_world;
  CMessageFifo m_queue{kHandlerQueueCapacity};
  CDelecChannelProtocol m_protocol{{0, 3, 5, kPanel}, m_queue, m_world.environment};
  CDelecFrameParser m_parser;
  std::uint8_t m_sequence = 0;
};

TEST_F(DelecChannelProtocolTest, TenConfigurationsLeadToOneRebuildHalfASecondAfterTheLast) {
  (void)SelectorsMarked();
  // The loop leaves 100 ms after the last change. The 350 ms that follow make 450, still too
  // early, and the next 50 reach the 500 at which the rebuild is due.
  for (std::uint8_t key = 0; key < 10; ++key) {
    ElementConfig(key < 5 ? 0 : 1, key, 0x0400, "K" + std::to_string(key));
    Advance(100);
    EXPECT_FALSE(SelectorsMarked()) << "no rebuild while changes keep coming";
  }
  Advance(350);
  EXPECT_FALSE(SelectorsMarked());
  Advance(50);
  EXPECT_TRUE(SelectorsMarked());
  EXPECT_EQ(Selectors().selectorCount, 10);
  Advance(1000);
  EXPECT_FALSE(SelectorsMarked()) << "one rebuild";
  // Layer-major order: layer 0's keys, then layer 1's.
  EXPECT_EQ(Selectors().entries[0].labelId, m_world.configuration->GetLabelId(kSystemDelec, 0, 3, 0));
  // A label's index is layer times 50 plus key, so key 9 of layer 1 is 59.
  EXPECT_EQ(Selectors().entries[9].labelId, m_world.configuration->GetLabelId(kSystemDelec, 0, 3, 50 + 9));
}

TEST_F(DelecChannelProtocolTest, ClearanceGivesTheSelectorsTypeAndLatch) {
  // Across the four cases 0x0400 turns talk into talk-listen, and 0x0200 removes the latch-disable
  // flag.
  struct Case {
    std::uint16_t clearance;
    std::uint8_t type, flags;
  } cases[] = {
      {0x0400, kSelectorTalkListen, kEntryLatchDisable},  // listen allowed, no latch
      {0x0000, kSelectorTalk, kEntryLatchDisable},
      {0x0600, kSelectorTalkListen, 0},                  // latch allowed
      {0x0200, kSelectorTalk, 0},
  };
  std::uint8_t key = 0;
  // The keys stay configured from case to case, so each new selector lands at the end and its key
  // number is also its entry index.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clearance);
    ElementConfig(2, key, c.clearance, "KEY");
    Advance(500);
    const tagSelectorAssignment& entry = Selectors().entries[key];
    EXPECT_EQ(entry.labelId, m_world.configuration->GetLabelId(kSystemDelec, 0, 3, 100 + key));
    EXPECT_EQ(entry.type, c.type);
    EXPECT_EQ(entry.flags, c.flags);
    ++key;
  }
}

TEST_F(DelecChannelProtocolTest, KeyFunctionChangeAndTextsKeepLabelsAndSelectorsInStep) {
  ElementConfig(0, 1, 0x0400, "ONE");
  ElementConfig(0, 2, 0x0400, "TWO");
  Advance(500);
  ASSERT_EQ(Selectors().selectorCount, 2);
  const std::int16_t two = m_world.configuration->GetLabelId(kSystemDelec, 0, 3, 2);
  // Layer 0, key 2, a length of 3, then the text: the existing label is renamed, not replaced.
  Receive(0x07, {0x00, 0x02, 0x03, 'N', 'E', 'W'});
  EXPECT_EQ(m_world.configuration->GetExternalNameLong(two, false), "NEW");
  Receive(0x0C, {0x00, 0x01, 0x20});  // key 1 takes another function
  Advance(500);
  // Key 1 loses its selector and key 2's moves up to entry 0, leaving no gap.
  EXPECT_EQ(Selectors().selectorCount, 1);
  EXPECT_EQ(Selectors().entries[0].labelId, two);
  Receive(0x0E, {0x04, 'D', 'E', 'S', 'K'});
  EXPECT_EQ(m_world.configuration->GetLabelText(kPanel, 0, false), "DESK");
}

TEST_F(DelecChannelProtocolTest, MalformedMessagesAreDroppedNotActedOn) {
  const Bytes cases[] = {
      {0x04, 0x01, 0xFF, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 'X', 'Y'},  // layer 4
      {0x00, 0x32, 0xFF, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 'X', 'Y'},  // key 50
      {0x00, 0x01, 0xFF, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x09, 'X', 'Y'},  // text past the frame
      {0x00, 0x01, 0xFF},                                              // short
  };
  for (const Bytes& payload : cases) Receive(0x31, payload);
  Receive(0x07, {0x00, 0x01, 0x05, 'A'});
  Receive(0x00, {0x03, 0x31, 0x00});
  // Waits out the rebuild delay, so a rebuild started by one of these messages would show in the
  // selectors below.
  Advance(500);
  // Four bad configurations, one text claiming 5 bytes but carrying 1, and the last message make
  // six.
  EXPECT_EQ(m_protocol.DroppedMessages(), 6u);
  EXPECT_EQ(m_world.configuration->GetLabelId(kSystemDelec, 0, 3, 1), -1);
  EXPECT_EQ(Selectors().selectorCount, 0);
}

}  // namespace
}  // namespace orun
