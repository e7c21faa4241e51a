/*
 * Pins EscapeForLog from two sides. A table fixes exact output, including a doubled backslash, so
 * that text already spelling an escape stays distinct from a real one. Random bytes then check
 * only which characters must be gone.
 */
#include "common/log/LogEscape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace orun {
namespace {

TEST(LogEscape, ControlAndBidirectionalCharactersCannotForgeOrReorderALine) {
  const struct {
    std::string in;
    std::string out;
  } kRows[] = {
      {"desk1", "desk1"},
      {"Zoë 東京", "Zoë 東京"},
      {"x\r\n12/14/26 09:00:00 - forged", "x\\x0D\\x0A12/14/26 09:00:00 - forged"},
      {"abc\u202Efed", "abc\\u{202E}fed"},
      {"\u2066a\u2069\u200F", "\\u{2066}a\\u{2069}\\u{200F}"},
      {"tab\there", "tab\\x09here"},
      {"del\x7F", "del\\x7F"},
      {"c1\xC2\x85", "c1\\x85"},
      {"back\\x0D", "back\\\\x0D"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"bad\xC3", "bad\\xC3"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xC0\xAF", "\\xC0\\xAF"},
  };
  for (const auto& row : kRows) EXPECT_EQ(EscapeForLog(row.in), row.out) << row.in;
}

TEST(LogEscape, RandomBytesNeverLeaveAControlCharacter) {
  const std::uint32_t seed = std::random_device{}();
  std::printf("LogEscape random seed=%u\n", seed);
  std::mt19937 random(seed);
  for (int round = 0; round < 2000; ++round) {
    std::string in(random() % 40, '\0');
    for (char& c : in) c = static_cast<char>(random());
    const std::string out = EscapeForLog(in);
    for (const char c : out) {
      // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20
      // without this cast.
      const auto b = static_cast<unsigned char>(c);
      ASSERT_FALSE(b < 0x20 || b == 0x7F) << "seed=" << seed;
    }
    // E2 80 AE is U+202E in UTF-8, the right-to-left override, which the byte check above lets
    // through.
    ASSERT_EQ(out.find("\xE2\x80\xAE"), std::string::npos) << "seed=" << seed;
  }
}

}  // namespace
}  // namespace orun
