// The server log views' model on a fake link and view: where each chunk goes,
// the request cycle on its timers, the server's error texts, malformed and
// random answers, and the close.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/base/LittleEndian.h"
#include "overseer/CLogViewLogic.h"
#include "overseer/tests/ConsoleViewFakes.h"

namespace orun {
namespace {

std::vector<std::uint8_t> Chunk(std::int64_t offset, const std::u16string& text) {
  std::vector<std::uint8_t> bytes(8 + 2 * text.size() + 2, 0);
  std::memcpy(bytes.data(), &offset, 8);
  for (std::size_t i = 0; i < text.size(); ++i) PutLe16(bytes.data() + 8 + 2 * i, text[i]);
  return bytes;
}

std::vector<std::uint8_t> Wide(const std::u16string& text) {
  std::vector<std::uint8_t> bytes(2 * text.size() + 2, 0);
  for (std::size_t i = 0; i < text.size(); ++i) PutLe16(bytes.data() + 2 * i, text[i]);
  return bytes;
}

using Phase = CPollCycle::Phase;

class LogViewLogic : public ::testing::Test {
 protected:
  void Tick(int id) { logic.OnTimer(id); }
  test::CFakeViewLink link;
  test::CFakeLogView view;
  CLogViewLogic logic{link, view, LogViewKind::Debug};
};

TEST_F(LogViewLogic, ChunksGoAboveWhenNotNewerAndBelowWhenNewer) {
  struct Case {
    std::int64_t offset;
    std::u16string text;
    const char* shown;
    std::int64_t lastOffset;
  };
  const Case cases[] = {
      {1000, u"c", "c", 1000},        // the first chunk is older than the largest offset: at the top
      {1000, u"b", "bc", 1000},       // the same offset counts as older
      {2, u"a", "abc", 2},            // older
      {5000, u"d", "abcd", 2},        // newer: appended, the last offset stays
      {2, u"", "abcd", 2},            // empty: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ConsoleMessage reply{Id(MessageId::ADMIN_DEBUG_LOG_RESPONSE), 0, Chunk(c.offset, c.text)};
    (void)logic.StoreChunk(reply);
    EXPECT_EQ(view.shown, c.shown);
    EXPECT_EQ(logic.GetLastOffset(), c.lastOffset);
  }
}

TEST_F(LogViewLogic, AsksAtOnceWhileChunksComeOnceASecondAtTheEndAndAgainAfterALostAnswer) {
  EXPECT_EQ(logic.GetLastOffset(), CLogViewLogic::kNoOffset);
  Tick(CPollCycle::kAskTimer);
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0].id, Id(MessageId::ADMIN_DEBUG_LOG_REQUEST));
  EXPECT_EQ(link.sent[0].payload, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(logic.GetPhase(), Phase::Waiting);
  Tick(CPollCycle::kAskTimer);  // waiting: nothing more
  Tick(CPollCycle::kRestTimer);
  EXPECT_EQ(link.sent.size(), 1u);

  // A chunk with text: ask again at once.
  ASSERT_TRUE(link.Answer(0, Chunk(100, u"line\r\n")));
  EXPECT_EQ(logic.GetPhase(), Phase::Ask);
  Tick(CPollCycle::kAskTimer);
  // A short chunk (one character) is still shown, and asks again.
  ASSERT_TRUE(link.Answer(0, Chunk(98, u"x")));
  EXPECT_EQ(view.shown, "xline\r\n");
  EXPECT_EQ(logic.GetPhase(), Phase::Ask);
  Tick(CPollCycle::kAskTimer);
  // The empty chunk: rest until the next second.
  ASSERT_TRUE(link.Answer(0, Chunk(2, u"")));
  EXPECT_EQ(logic.GetPhase(), Phase::Resting);
  Tick(CPollCycle::kAskTimer);
  EXPECT_EQ(link.Count(MessageId::ADMIN_DEBUG_LOG_REQUEST), 3);
  Tick(CPollCycle::kRestTimer);
  Tick(CPollCycle::kAskTimer);
  EXPECT_EQ(link.Count(MessageId::ADMIN_DEBUG_LOG_REQUEST), 4);
  // No answer in time: rest, then ask again a second later.
  ASSERT_TRUE(link.Answer(nullptr));
  EXPECT_EQ(logic.GetPhase(), Phase::Resting);
  Tick(CPollCycle::kRestTimer);
  Tick(CPollCycle::kAskTimer);
  EXPECT_EQ(link.Count(MessageId::ADMIN_DEBUG_LOG_REQUEST), 5);

  // A logged-out session closes the view; closing tells the server.
  Tick(CPollCycle::kLinkTimer);
  EXPECT_EQ(view.closed, 0);
  link.loggedIn = false;
  Tick(CPollCycle::kLinkTimer);
  EXPECT_EQ(view.closed, 1);
  logic.OnClose();
  EXPECT_TRUE(link.waiting.empty());
  EXPECT_EQ(link.sent.back().payload, (std::vector<std::uint8_t>{1, 0}));
}

TEST_F(LogViewLogic, ErrorTextsAreLinesAndMalformedAnswersShowNothing) {
  ConsoleMessage error{0, 0, Wide(u"Error accessing Debug Log file")};
  EXPECT_FALSE(logic.StoreChunk(error));
  EXPECT_EQ(view.shown, "Error accessing Debug Log file\r\n");
  view.shown.clear();
  const std::vector<std::vector<std::uint8_t>> malformed = {
      {}, {1, 2, 3}, std::vector<std::uint8_t>(9, 0),
      [] { auto b = Chunk(4, u"ab"); b.back() = 'x'; return b; }(),  // no terminator
      [] { auto b = Chunk(4, u"ab"); b.push_back(0); return b; }(),  // odd length
  };
  for (const auto& bytes : malformed) {
    ConsoleMessage reply{0, 0, bytes};
    EXPECT_FALSE(logic.StoreChunk(reply));
  }
  EXPECT_EQ(view.shown, "");
  // The text ends at the message's end, not at a zero inside it.
  auto inner = Chunk(4, std::u16string(u"a\0b", 3));
  ConsoleMessage reply{0, 0, inner};
  EXPECT_TRUE(logic.StoreChunk(reply));
  EXPECT_EQ(view.shown.size(), 3u);

  std::mt19937 random(87);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::uint8_t> bytes(random() % 40);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    ConsoleMessage r{0, 0, bytes};
    (void)logic.StoreChunk(r);
  }
}

}  // namespace
}  // namespace orun
