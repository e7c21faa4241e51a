/*
 * Checks ParseKeyText, which turns hexadecimal text into a key of a given size or returns false
 * with a reason. The fixed cases pin the exact wording, which gives a count or a position but not
 * the text itself, since that may be a key. The random cases check that success comes only with
 * the full length and that a refusal comes with a reason.
 */
#include "common/base/KeyText.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "tests/support/Sanitizers.h"

namespace orun {
namespace {

TEST(KeyText, ReadsTwoDigitsAByteInEitherCase) {
  std::array<std::uint8_t, 4> key{};
  std::string error;
  ASSERT_TRUE(ParseKeyText("5e7DA0ff", key.data(), key.size(), error)) << error;
  EXPECT_EQ(key, (std::array<std::uint8_t, 4>{0x5e, 0x7d, 0xa0, 0xff}));
}

TEST(KeyText, RefusesEveryOtherFormWithAReasonThatNeverQuotesTheText) {
  // Length is judged first, so each row that names a position holds exactly 8 bytes. Positions
  // start at 1 and count bytes: the two-byte é fills places 7 and 8 and is reported at 7. The row
  // with a zero byte passes its length, because the text would otherwise end there.
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "it holds 0 characters, not the 8 hexadecimal digits of a 4-byte key"},
      {"5e7da0f", "it holds 7 characters, not the 8 hexadecimal digits of a 4-byte key"},
      {"5e7da0ff00", "it holds 10 characters, not the 8 hexadecimal digits of a 4-byte key"},
      {"5e7da0fg", "its character 8 is not a hexadecimal digit"},
      {"x5e7da0f", "its character 1 is not a hexadecimal digit"},
      {"5e 7da0f", "its character 3 is not a hexadecimal digit"},
      {"0x5e7da0", "its character 2 is not a hexadecimal digit"},
      {"5e-7d-a0", "its character 3 is not a hexadecimal digit"},
      {std::string("5e7d\0a0f", 8), "its character 5 is not a hexadecimal digit"},
      {"5e7da0\xc3\xa9", "its character 7 is not a hexadecimal digit"},
  };
  for (const auto& c : cases) {
    std::array<std::uint8_t, 4> key{};
    std::string error;
    EXPECT_FALSE(ParseKeyText(c.text, key.data(), key.size(), error)) << c.text;
    EXPECT_EQ(error, c.reason) << c.text;
  }
}

TEST(KeyText, RandomTextIsReadOrRefusedCleanly) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const char alphabet[] = "0123456789abcdefABCDEF xg-\t";
  for (int round = 0; round < test::SanitizerRounds(20000, 2000); ++round) {
    // Lengths run from 0 to 39 and so include 32, the one length that fits a 16-byte key.
    std::string text(random() % 40, ' ');
    // About one character in eight is an arbitrary byte; the rest come from the alphabet of valid
    // digits and a few near misses. The - 1 leaves out the literal's terminator.
    for (char& c : text)
      c = (random() % 8 == 0) ? static_cast<char>(random()) : alphabet[random() % (sizeof alphabet - 1)];
    std::array<std::uint8_t, 16> key{};
    std::string error;
    if (ParseKeyText(text, key.data(), key.size(), error))
      EXPECT_EQ(text.size(), 32u);
    else
      EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace orun
