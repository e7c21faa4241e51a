// A registered device's URI, host and contact address, from what it
// registered: long addresses fit, and only a whole dotted address counts.
#include "server/sip/SipDeviceAddress.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace orun {
namespace {

// Checks what MakeSipDeviceAddress derives from an address of record and a contact: the URI is
// "sip:" before the whole record, and the host is what follows its '@', or empty without one. The
// contact gives only a numeric address, first number in the highest byte, with 0 for none. The
// tests go from fixed lengths through a table of contacts to random ones.
TEST(SipDeviceAddress, BuildsTheUriAndHostOfAnyLength) {
  const std::string record = std::string(40, 'u') + "@host.test";  // 50 characters
  const SipDeviceAddress d = MakeSipDeviceAddress(record, "");
  EXPECT_EQ(d.uri, "sip:" + record);
  EXPECT_EQ(d.host, "host.test");
  EXPECT_EQ(d.contactAddressHost, 0u);
  EXPECT_EQ(MakeSipDeviceAddress("nohost", "").host, "");
}

TEST(SipDeviceAddress, ContactAddressIsFourDottedNumbersAfterTheAt) {
  struct Case {
    const char* contact;
    std::uint32_t address;
  };
  const Case cases[] = {
      {"sip:alice@192.168.1.5:5060", 0xC0A80105},
      {"<sip:alice@10.0.0.1;transport=udp>", 0x0A000001},
      {"sip:alice@255.255.255.255", 0xFFFFFFFF},
      {"sip:alice@0.0.0.0", 0},
      {"sip:alice@10.0.0", 0},
      {"sip:alice@10.0.0.256", 0},
      {"sip:alice@10.0.0.1.2", 0},
      {"sip:alice@10.0.0.1000", 0},
      {"sip:alice@010.0.0.1", 0x0A000001},
      {"sip:alice@host.test", 0},
      {"sip:10.0.0.1:5060", 0},
      {"sip:alice@", 0},
      {"sip:alice@10..0.1", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeSipDeviceAddress("a@b", c.contact).contactAddressHost, c.address) << c.contact;
}

// A nonzero result must come from a contact with an '@', and must come back unchanged when written
// out as plain dotted numbers. The fixed seed repeats the same contacts in every run.
TEST(SipDeviceAddress, RandomContactsGiveAnAddressOnlyWhenOneIsWritten) {
  const unsigned seed = 51;
  std::mt19937 rng(seed);
  const char alphabet[] = "0123456789..@:;<>a";
  for (int round = 0; round < 20000; ++round) {
    std::string contact(rng() % 24, ' ');
    // The minus 1 keeps the terminating zero out of the draw.
    for (char& c : contact) c = alphabet[rng() % (sizeof alphabet - 1)];
    const std::uint32_t address = MakeSipDeviceAddress("a@b", contact).contactAddressHost;
    if (address == 0) continue;
    const std::string dotted = std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
                               std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
    ASSERT_NE(contact.find('@'), std::string::npos) << "SEED=" << seed << " " << contact;
    EXPECT_EQ(MakeSipDeviceAddress("a@b", "x@" + dotted).contactAddressHost, address) << "SEED=" << seed << " " << contact;
  }
}

}  // namespace
}  // namespace orun
