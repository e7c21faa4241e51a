/*
 * Checks ParseDecimalInRange() with a table of edge cases and then with random texts, for which
 * only the properties of an accepted value are checked.
 */
#include "deskset/DecimalText.h"

#include <gtest/gtest.h>

#include <random>

namespace orun {
namespace {

TEST(DecimalText, ReadsDecimalDigitsWithinTheRangeOnly) {
  struct Row {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  // Leading zeros do not mean octal: "010" is 10. Zero falls below the minimum of 1, and the
  // 23-digit number must be refused, not wrapped into the range.
  const Row rows[] = {
      {"010", 10},     {"1", 1},          {"65535", 65535},        {"0065535", 65535}, {"65536", std::nullopt},
      {"99999", std::nullopt}, {"0", std::nullopt}, {"", std::nullopt}, {"0x10", std::nullopt}, {"-1", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"+5", std::nullopt}, {"1e3", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseDecimalInRange(row.text, 1, 65535), row.value) << row.text;
}

TEST(DecimalText, RandomTextsNeverCrashAndOnlyInRangeDigitsPass) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(43);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 12, '\0');
    // About a quarter of the characters are random bytes, the rest digits, so both refused and
    // accepted texts occur.
    for (char& c : text) c = static_cast<char>(random() % 4 == 0 ? random() % 256 : '0' + random() % 10);
    const std::optional<std::uint32_t> value = ParseDecimalInRange(text, 1, 999);
    if (!value) continue;
    EXPECT_GE(*value, 1u);
    EXPECT_LE(*value, 999u);
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orun
