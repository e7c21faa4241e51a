/*
 * Runs a table of texts through the text-to-address conversion and, where a return text is given,
 * back again.
 */
#include "platform/Ipv4Text.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

TEST(Ipv4Text, ConvertsBothWaysWithTheFirstNumberInTheLowestByte) {
  const struct {
    const char* text;
    std::uint32_t address;
    const char* back;
  } cases[] = {
      {"10.0.0.2", 0x0200000A, "10.0.0.2"},   {"255.255.255.254", 0xFEFFFFFF, "255.255.255.254"},
      {"", 0, "0.0.0.0"},                     {"crossbar.local", kInvalidIpv4, "255.255.255.255"},
      {"10.0.0.256", kInvalidIpv4, nullptr},  {"10..0.2", kInvalidIpv4, nullptr},
      {"10.1", 0x0100000A, "10.0.0.1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ipv4FromText(c.text), c.address) << c.text;
    if (c.back) {
      EXPECT_EQ(Ipv4ToText(c.address), c.back) << c.text;
    }
  }
}

}  // namespace
}  // namespace orun
