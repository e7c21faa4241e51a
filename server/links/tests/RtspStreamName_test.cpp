/*
 * Checks how ParseRtspStreamName sorts a stream name into a source, a malformed name or something
 * else, and how PlainRtspStreamName writes a parsed name back. Tables fix the limits and the
 * spellings, and random names then look for a source number out of range. The plain spelling is
 * made from the parsed numbers, so only a name read as a source is written back.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "server/links/RtspStreamName.h"

namespace orun {
namespace {

using Kind = RtspStreamName::Kind;

TEST(RtspStreamName, ReadsBothFormsAndRefusesTheRest) {
  // Sources run from 0 to 199 and requesters from 0 to 999, so 200 and 1000 are the first refused.
  // The short form has no requester and gives -1. A slash makes a name Other even when the rest is
  // well formed. The very long names must be refused as well, whatever their digits.
  const struct {
    std::string name;
    Kind kind;
    int requester;
    int source;
  } cases[] = {
      {"client_3", Kind::Source, -1, 3},
      {"client_199", Kind::Source, -1, 199},
      {"_client.12_?_client.3_", Kind::Source, 12, 3},
      {"_client.999_?_client.0_", Kind::Source, 999, 0},
      {"foo", Kind::Other, -1, -1},
      {"", Kind::Other, -1, -1},
      {"a/client_3", Kind::Other, -1, -1},
      {"client_3/stream=0", Kind::Other, -1, -1},
      {"client_250", Kind::Invalid, -1, -1},
      {"client_200", Kind::Invalid, -1, -1},
      {"client_", Kind::Invalid, -1, -1},
      {"client_-1", Kind::Invalid, -1, -1},
      {"client_000003", Kind::Invalid, -1, -1},
      {"client_3x", Kind::Invalid, -1, -1},
      {"_client.1000_?_client.3_", Kind::Invalid, -1, -1},
      {"_client.12_?_client.200_", Kind::Invalid, -1, -1},
      {"_client.12_", Kind::Invalid, -1, -1},
      {"_client.12_?", Kind::Invalid, -1, -1},
      {"_client.12_?_client.3", Kind::Invalid, -1, -1},
      {"_client.12_?_client.3_x", Kind::Invalid, -1, -1},
      {"_client.12_&_client.3_", Kind::Invalid, -1, -1},
      {"_client12_?_client.3_", Kind::Invalid, -1, -1},
      {"_client._?_client.3_", Kind::Invalid, -1, -1},
      {"_client.12_?_client.3_/stream=0", Kind::Other, -1, -1},
      {"_client.12_?" + std::string(300, 'x'), Kind::Invalid, -1, -1},
      {"client_" + std::string(100000, '1'), Kind::Invalid, -1, -1},
  };
  for (const auto& c : cases) {
    const RtspStreamName parsed = ParseRtspStreamName(c.name);
    EXPECT_EQ(parsed.kind, c.kind) << c.name.substr(0, 40);
    // The numbers are compared only for a source; for the other kinds the table's -1 is just a
    // filler.
    if (c.kind != Kind::Source) continue;
    EXPECT_EQ(parsed.requester, c.requester) << c.name;
    EXPECT_EQ(parsed.source, c.source) << c.name;
  }
}

// Every spelling of a source's name reads as one plain name (mounted once).
TEST(RtspStreamName, EverySpellingOfANameHasOnePlainSpelling) {
  // Leading zeros are dropped, but a zero itself stays: "client_000" becomes "client_0". Five
  // digits are still read, as in "client_00003", while the six of "client_000003" are refused in
  // the table above.
  const struct {
    std::string name;
    std::string plain;
  } cases[] = {
      {"client_3", "client_3"},
      {"client_00003", "client_3"},
      {"client_0", "client_0"},
      {"client_000", "client_0"},
      {"_client.12_?_client.3_", "_client.12_?_client.3_"},
      {"_client.00012_?_client.003_", "_client.12_?_client.3_"},
      {"_client.0_?_client.00000_", "_client.0_?_client.0_"},
  };
  for (const auto& c : cases) {
    const RtspStreamName parsed = ParseRtspStreamName(c.name);
    ASSERT_EQ(parsed.kind, Kind::Source) << c.name;
    EXPECT_EQ(PlainRtspStreamName(parsed), c.plain) << c.name;
  }
}

TEST(RtspStreamName, RandomNamesGiveASourceInRangeOrNone) {
  // The seed differs from run to run and is printed on a failure, so that the same names can be
  // made again.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const std::string pieces[] = {"_client", "client_", ".", "_", "?", "/", "0", "3", "199", "200", "999", "12345", "x"};
  for (int i = 0; i < 20000; ++i) {
    std::string name;
    const int n = static_cast<int>(random() % 8);
    // Zero to seven pieces are joined. "client_" and "199" make a source, while "client_", "199"
    // and "3" make 1993, which must not be read as one.
    for (int k = 0; k < n; ++k) name += pieces[random() % std::size(pieces)];
    const RtspStreamName parsed = ParseRtspStreamName(name);
    if (parsed.kind != Kind::Source) continue;
    ASSERT_TRUE(parsed.source >= 0 && parsed.source <= 199) << "SEED=" << seed << " " << name;
    ASSERT_TRUE(parsed.requester >= -1 && parsed.requester <= 999) << "SEED=" << seed << " " << name;
  }
}

}  // namespace
}  // namespace orun
