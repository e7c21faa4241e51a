/*
 * Tests conversion between UTF-8 and UTF-16 as strings, fixed-size fields, caller's buffers and
 * little-endian bytes. Malformed input must turn into U+FFFD, and a cut must never leave half a
 * surrogate pair.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <random>

namespace orun {
namespace {

TEST(Text, RoundTripsEveryPlaneThroughUtf16) {
  const std::string text = "Studio A \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA4";  // é € 🎤
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, u"Studio A \u00e9\u20ac\U0001F3A4");
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},               // truncated sequence
      {"\xC0\x80", u"\uFFFD"},             // overlong NUL
      {"\xED\xA0\x80", u"\uFFFD"},         // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},     // beyond U+10FFFF
  };
  // One bad sequence gives one replacement, not one per byte: the four bytes of the last case
  // yield a single U+FFFD.
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8;
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, FieldsAreCutNulTerminatedAndZeroFilled) {
  char16_t field[5];
  std::fill(std::begin(field), std::end(field), u'x');
  Utf8ToField("abcdef", field, 5);
  // The explicit length keeps the terminating NUL in the comparison: five units hold four
  // characters and the NUL.
  EXPECT_EQ(std::u16string(field, 5), std::u16string(u"abcd\0", 5));
  Utf8ToField("ab", field, 5);
  EXPECT_EQ(std::u16string(field, 5), std::u16string(u"ab\0\0\0", 5));
  EXPECT_EQ(FieldToUtf8(field, 5), "ab");
  // A surrogate pair is never split by the cut.
  Utf8ToField("abc\xF0\x9F\x8E\xA4", field, 5);
  // Four units are free before the NUL; "abc" takes three and the pair needs two, so the pair is
  // dropped whole.
  EXPECT_EQ(FieldToUtf8(field, 5), "abc");
}

TEST(Text, RandomBytesNeverCrashAndRoundTripStable) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 40, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    const std::string once = Utf16ToUtf8(Utf8ToUtf16(bytes));
    // The first pass may replace bad bytes, so the result is compared with that pass and not with
    // the random input.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(once)), once) << "SEED=12345 round " << round;
  }
}

TEST(Text, ConvertsIntoABufferWithoutSplittingAPair) {
  char16_t out[4];
  EXPECT_EQ(Utf8ToUtf16Units("ab\xF0\x9F\x98\x80", out, 3), 2u) << "the pair needs two units";
  EXPECT_EQ(Utf8ToUtf16Units("ab\xF0\x9F\x98\x80", out, 4), 4u);
  // U+1F600 less 0x10000 is 0xF600; its top ten bits are 0x3D, which gives the high surrogate
  // 0xD83D.
  EXPECT_EQ(out[2], 0xD83D);
  EXPECT_EQ(Utf8ToUtf16Units("\xC3\xA9\xFF", out, 4), 2u) << "bad bytes become U+FFFD";
  EXPECT_EQ(out[1], 0xFFFD);
  EXPECT_EQ(Utf8ToUtf16Units("abc", out, 0), 0u);
}

TEST(Text, LittleEndianBytesRoundTrip) {
  const std::u16string text = u"A\u20ac";
  // The length is given because the zero high byte of 'A' would otherwise end the literal after
  // one character.
  EXPECT_EQ(Utf16ToLeBytes(text), std::string("A\0\xAC\x20", 4));
  EXPECT_EQ(LeBytesToUtf16(Utf16ToLeBytes(text)), text);
}

}  // namespace
}  // namespace orun
