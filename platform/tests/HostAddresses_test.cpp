/*
 * Checks the machine's IPv4 address list and the strict dotted-address parser and formatter, which
 * are tested as inverses on fixed and random texts.
 */
#include "platform/HostAddresses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace orun {
namespace {

TEST(HostAddresses, ListsLoopbackLast) {
  const std::vector<std::string> addresses = LocalIpv4Addresses();
  ASSERT_FALSE(addresses.empty());
  // Each loopback entry with a successor must have a loopback successor, which leaves 127.x only
  // at the end. Writing i + 1 < size avoids subtracting from an unsigned size.
  for (std::size_t i = 0; i + 1 < addresses.size(); ++i) {
    if (addresses[i].rfind("127.", 0) == 0) {
      EXPECT_EQ(addresses[i + 1].rfind("127.", 0), 0u) << "loopback before a card";
    }
  }
}

TEST(HostAddresses, ParsesAndFormatsDottedAddressesInMemoryOrder) {
  std::uint32_t address = 0;
  ASSERT_TRUE(ParseIpv4Address("10.1.2.254", address));
  // Reading bytes rather than the integer's value keeps the check independent of the host's byte
  // order.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(bytes[3], 254);
  EXPECT_EQ(FormatIpv4Address(address), "10.1.2.254");
}

TEST(HostAddresses, RejectsMalformedAddresses) {
  for (const char* text : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1.2.3.4 ", " 1.2.3.4", "::1", "1..2.3"}) {
    std::uint32_t address = 0;
    EXPECT_FALSE(ParseIpv4Address(text, address)) << '"' << text << '"';
  }
  const unsigned seed = std::random_device{}();
  std::printf("random address texts, seed %u\n", seed);
  std::mt19937 random(seed);
  const std::string alphabet = "0123456789.x -";
  for (int i = 0; i < 2000; ++i) {
    std::string text(random() % 20, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::uint32_t address = 0;
    if (ParseIpv4Address(text, address)) {
      EXPECT_EQ(FormatIpv4Address(address), text) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace orun
