// The telephone-interface link's message bodies: list batches, names,
// alphas and change counters, and malformed bodies.
#include "server/links/TelephoneInterfaceProtocol.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace orun {
namespace {

// Stands in for the link and keeps a copy of each message, so the record outlives the batch's own
// buffer.
struct CRecordingQueue : ITifQueue {
  std::vector<std::pair<int, std::vector<std::uint8_t>>> sent;
  void Queue(std::uint8_t id, const std::uint8_t* body, std::uint32_t size) override {
    sent.emplace_back(id, std::vector<std::uint8_t>(body, body + size));
  }
};

TEST(TelephoneInterfaceProtocol, ListsGoInBatchesOfForty) {
  CRecordingQueue queue;
  // The last argument sets how many zero bytes precede the count: none here, one for the number
  // list below.
  CTifBatch statuses(queue, TIF2MC_SIP_LINE_STATUS_MESSAGE, 0);
  // Add writes the line number and returns the place for the rest of the entry, here one status
  // byte. Entry 41 is one too many for a batch, so the first forty go out on their own.
  for (int line = 0; line < 41; ++line) *statuses.Add(static_cast<std::uint16_t>(line)) = 2;
  statuses.Flush();
  statuses.Flush();  // nothing pending: nothing sent
  ASSERT_EQ(queue.sent.size(), 2u);
  // One count byte and forty entries of three bytes make 121.
  EXPECT_EQ(queue.sent[0].second.size(), 1u + 3 * 40);
  EXPECT_EQ(queue.sent[0].second[0], 40);
  EXPECT_EQ(queue.sent[1].second, (std::vector<std::uint8_t>{1, 0, 40, 2}));

  queue.sent.clear();
  CTifBatch numbers(queue, TIF2MC_NUMBER_OF_SIP_LINES_MESSAGE, 1);
  numbers.Add(5);
  numbers.Add(300);
  numbers.Flush();
  ASSERT_EQ(queue.sent.size(), 1u);
  EXPECT_EQ(queue.sent[0].first, TIF2MC_NUMBER_OF_SIP_LINES_MESSAGE);
  // Count 2 after the zero byte, then 5 and 300 with the high byte first; 300 is 0x012C.
  EXPECT_EQ(queue.sent[0].second, (std::vector<std::uint8_t>{0, 2, 0, 5, 0x01, 0x2C}));
}

TEST(TelephoneInterfaceProtocol, NamesAreSixteenBigEndianCharactersPaddedWithBlanks) {
  CRecordingQueue queue;
  CTifBatch names(queue, TIF2MC_SIP_LINE_NAMES_MESSAGE, 0);
  PutTifName(names.Add(5), u"ABC", 3);
  // Nineteen characters go in and sixteen fit, so the accented one at the end is dropped.
  PutTifName(names.Add(6), u"0123456789ABCDEFGH\u00e9", 19);
  names.Flush();
  ASSERT_EQ(queue.sent.size(), 1u);
  const std::vector<std::uint8_t>& body = queue.sent[0].second;
  // An entry is 34 bytes: two for the line and sixteen characters of two bytes.
  ASSERT_EQ(body.size(), 1u + 2 * 34);
  const std::vector<std::uint8_t> first(body.begin(), body.begin() + 1 + 2 + 8);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{2, 0, 5, 0, 'A', 0, 'B', 0, 'C', 0, ' '}));
  // The low byte of the first name's sixteenth character: 1 count byte, 2 line bytes and 31 more.
  EXPECT_EQ(body[34], ' ');
  EXPECT_EQ(body[1 + 34 + 2 + 31], 'F');  // cut at 16
}

TEST(TelephoneInterfaceProtocol, AlphasAreReadByTheirSizeCode) {
  // The header is size code, type and count; each entry is a two-byte index and its text. Code 2
  // stands for eight one-byte characters, code 3 for eight two-byte ones.
  const std::vector<std::uint8_t> eight = {2, 1, 2, 0, 7, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                           0, 8, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  TifAlphas alphas;
  ASSERT_TRUE(DecodeAlphas(eight.data(), eight.size(), alphas));
  ASSERT_EQ(alphas.count, 2u);
  const TifAlpha second = AlphaAt(alphas, 1);
  EXPECT_EQ(second.index, 8);
  EXPECT_EQ(std::u16string(second.text, second.length), u"abcdefgh");

  std::vector<std::uint8_t> unicode = {3, 0, 1, 0x01, 0x02};
  for (char16_t c : std::u16string(u"\u00e9bcdefgh")) unicode.insert(unicode.end(), {std::uint8_t(c >> 8), std::uint8_t(c)});
  ASSERT_TRUE(DecodeAlphas(unicode.data(), unicode.size(), alphas));
  const TifAlpha wide = AlphaAt(alphas, 0);
  EXPECT_EQ(wide.index, 0x0102);
  EXPECT_EQ(std::u16string(wide.text, wide.length), u"\u00e9bcdefgh");

  // Code 0 yields four characters, even with zero bytes behind them.
  const std::vector<std::uint8_t> four = {0, 0, 1, 0, 3, 'W', 'X', 'Y', 'Z', 0, 0, 0, 0};
  ASSERT_TRUE(DecodeAlphas(four.data(), four.size(), alphas));
  EXPECT_EQ(AlphaAt(alphas, 0).length, 4);

  // Every entry must lie inside the body; unknown size codes are refused.
  unicode.pop_back();
  EXPECT_FALSE(DecodeAlphas(unicode.data(), unicode.size(), alphas));
  // The count is 0, so only the size code can be the reason for the refusal.
  const std::vector<std::uint8_t> badCode = {4, 0, 0};
  EXPECT_FALSE(DecodeAlphas(badCode.data(), badCode.size(), alphas));
}

TEST(TelephoneInterfaceProtocol, ChangeCountersFollowTheTypeBits) {
  // Type bits 0x05 are bits 0 and 2, so two counters follow, high byte first. Each is stored under
  // its bit number, which is why the second lands in counters[2].
  const std::vector<std::uint8_t> body = {8, 0x05, 0, 0x12, 0x34, 0x00, 0x07};
  TifAlphaCounters counters;
  ASSERT_TRUE(DecodeAlphaChangeCounters(body.data(), body.size(), counters));
  EXPECT_EQ(counters.types, 0x05);
  EXPECT_EQ(counters.counters[0], 0x1234);
  EXPECT_EQ(counters.counters[2], 7);
  // One byte less cuts the second counter in half.
  EXPECT_FALSE(DecodeAlphaChangeCounters(body.data(), body.size() - 1, counters));
  const std::vector<std::uint8_t> all = {8, 0x07, 0, 0, 1, 0, 2};  // three types, two counters
  EXPECT_FALSE(DecodeAlphaChangeCounters(all.data(), all.size(), counters));
}

TEST(TelephoneInterfaceProtocol, AlphaSizesAsked) {
  // Each result is a bit at the position of a size code: 0x01 for code 0, 0x04 for code 2, 0x08
  // for code 3. True as first argument overrides the Unicode capability.
  EXPECT_EQ(TifAlphaSizes(true, kTifCapabilityUnicodeAlphas), 0x01);
  EXPECT_EQ(TifAlphaSizes(false, kTifCapabilityAlphas | kTifCapabilityUnicodeAlphas), 0x08);
  EXPECT_EQ(TifAlphaSizes(false, kTifCapabilityAlphas), 0x04);
}

TEST(TelephoneInterfaceProtocol, RandomBodiesAreDecodedInsideTheirBounds) {
  // A fixed seed makes a failing body come up again on the next run.
  std::mt19937 random(122);
  for (int i = 0; i < 20000; ++i) {
    // Exactly sized, so reading past the end is seen by the sanitizers.
    std::vector<std::uint8_t> body(random() % 48);
    // About a third of the bytes are forced to 0 to 4, so valid size codes and small counts turn
    // up often enough to get past the header checks.
    for (auto& b : body) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 5 : random());
    TifDialDrop drop;
    if (DecodeDialDrop(body.data(), body.size(), drop)) {
      ASSERT_LE(3 + drop.count, body.size());
    }
    TifAlphaCounters counters;
    // The result does not matter here; the call is made for its memory accesses.
    DecodeAlphaChangeCounters(body.data(), body.size(), counters);
    TifAlphas alphas;
    if (DecodeAlphas(body.data(), body.size(), alphas)) {
      for (std::size_t e = 0; e < alphas.count; ++e) ASSERT_LE(AlphaAt(alphas, e).length, 8);
    }
  }
}

}  // namespace
}  // namespace orun
