// What the record dialogs parse: the server's sound list, address texts and
// number edits. Malformed input as a table, then bounded random input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "overseer/ClientOptionsFields.h"
#include "overseer/SoundFileTransfer.h"

namespace orun {
namespace {

// Builds a list as a two-byte count followed by 42-byte entries, each 21 UTF-16 units padded with
// zeros. The count is written as given and not taken from `names`, so a case can claim more or
// fewer entries than it holds; `extra` adds zero bytes for an entry cut short.
std::vector<std::uint8_t> List(std::uint16_t count, const std::vector<std::u16string>& names, std::size_t extra = 0) {
  std::vector<std::uint8_t> bytes(2 + names.size() * 42 + extra, 0);
  std::memcpy(bytes.data(), &count, 2);
  for (std::size_t i = 0; i < names.size(); ++i)
    std::memcpy(&bytes[2 + i * 42], names[i].data(), std::min<std::size_t>(names[i].size(), 21) * 2);
  return bytes;
}

TEST(SoundFileList, MalformedListsGiveTheNamesTheirBytesHold) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> names;
  };
  // 21 units fill an entry to its last byte, so the parser finds no zero unit and must stop at the
  // entry's width.
  const std::u16string full(21, u'x');
  const Case cases[] = {
      {"empty", {}, {}},
      {"one byte", {1}, {}},
      {"count of none", List(0, {u"a.wav"}), {}},
      {"count above the bytes", List(3, {u"a.wav", u"b.wav"}), {"a.wav", "b.wav"}},
      {"a partial entry", List(2, {u"a.wav"}, 41), {"a.wav"}},
      {"no terminator", List(1, {full}), {std::string(21, 'x')}},
      {"count 65535", List(65535, {}), {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseSoundFileList(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()), c.names) << c.what;

  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(82);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes(random() % 400);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const auto names = ParseSoundFileList(bytes.data(), bytes.size());
    // Only whole entries may give names: 399 bytes allow (399 - 2) / 42 = 9. Below two bytes the
    // unsigned subtraction would wrap, hence the separate case.
    EXPECT_LE(names.size(), bytes.size() < 2 ? 0 : (bytes.size() - 2) / 42);
  }
}

TEST(OptionTexts, AddressesAndNumbersRefuseWhatDoesNotFit) {
  EXPECT_FALSE(ParseAddressText("1.2.3.4:65536"));
  EXPECT_FALSE(ParseAddressText("1.2.3.4:-1"));
  EXPECT_FALSE(ParseAddressText("1.2.3.4:99999999999999999999"));
  EXPECT_EQ(ParseAddressText("1.2.3.4:65535")->port, 65535);
  EXPECT_EQ(ParseAddressText("1.2.3.4:80x")->port, 80);
  // Text that is no dotted address is not refused: the result holds address 0, unlike a port out
  // of range, which gives no result.
  EXPECT_EQ(ParseAddressText("a-host-name-of-sixteen:80")->address, 0u);
  EXPECT_EQ(ParseAddressText("255.255.255.256")->address, 0u);
  for (const char* bad : {"", " 1", "1 ", "+1", "-1", "0x10", "65536", "1e3"}) EXPECT_FALSE(ParseOptionNumber(bad, 65535)) << bad;
  EXPECT_EQ(*ParseOptionNumber("65535", 65535), 65535u);
  EXPECT_FALSE(ParseOptionNumber("128", 127));

  std::mt19937 random(83);
  const std::string alphabet = "0123456789.:-+ x";
  for (int round = 0; round < 5000; ++round) {
    std::string text(random() % 30, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    (void)ParseAddressText(text);
    // Random text may well be a number; what is accepted must still respect the maximum passed in.
    if (const auto number = ParseOptionNumber(text, 1000)) {
      EXPECT_LE(*number, 1000u) << text;
    }
  }
}

}  // namespace
}  // namespace orun
