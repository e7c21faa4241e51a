// A typed port: the C notations, and whatever else is typed refused without
// cutting it to 16 bits.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "client/PortText.h"

namespace orun {
namespace {

TEST(PortText, CNotationsAndRefusals) {
  struct Case {
    const char* text;
    std::uint32_t port;
  };
  // A port of 0 marks a refusal. A leading 0 means octal: 01750 is 512 + 448 + 40 = 1000, and 08
  // is refused because 8 is no octal digit. Cut to 16 bits, 70000 would give 4464, so that row
  // tells cutting from refusing.
  const Case cases[] = {{"1000", 1000}, {"0x3E8", 1000}, {"0X3e8", 1000}, {"01750", 1000}, {"010", 8},
                        {"65535", 65535}, {"65536", 0},  {"70000", 0},    {"0", 0},         {"", 0},
                        {"-1", 0},        {"+80", 0},    {" 80", 0},      {"80 ", 0},       {"0x", 0},
                        {"08", 0},        {"99999999999999999999", 0},    {"12ab", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParsePortText(c.text), c.port) << c.text;
}

TEST(PortText, RandomTextNeverGivesAPortOutsideItsRange) {
  const std::uint32_t seed = std::random_device{}();
  std::mt19937 random(seed);
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 11, and the bytes include NUL and non-ASCII values; the seed printed
    // on failure replays the same texts.
    std::string text(random() % 12, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    const std::uint32_t port = ParsePortText(text);
    ASSERT_LE(port, 65535u) << "SEED=" << seed;
  }
}

}  // namespace
}  // namespace orun
