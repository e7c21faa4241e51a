// How the first bytes of an accepted link choose its frame form.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "server/link/CServerLink.h"
#include "tests/support/RawTcpPeer.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Taking the vector by value leaves the caller's frame whole; an n above its size would pad with
// zeros instead of cutting.
Bytes Cut(Bytes bytes, std::size_t n) {
  bytes.resize(n);
  return bytes;
}

TEST(FirstChunk, ChoosesTheFrameFormOrRefusesTheLink) {
  struct Row {
    const char* what;
    Bytes chunk;
    FirstBytes expected;
  };
  // A legacy frame is 8 bytes plus its payload, so the request with 8 makes 16 and the login with
  // 108 makes 116. A request cut to 8 bytes is refused, not held until the rest arrives.
  const Row rows[] = {
      {"the start marker", test::Frame(1, 0, Bytes(8)), FirstBytes::Framed},
      {"the start marker alone", Cut(test::Frame(1, 0), 4), FirstBytes::Framed},
      {"fewer than four bytes", Bytes{0x55, 0xAA, 0x00}, FirstBytes::NeedMore},
      {"a legacy compatibility request", test::LegacyFrame(1, 0, Bytes(8)), FirstBytes::Legacy},
      {"a legacy login", test::LegacyFrame(1000, 0, Bytes(108)), FirstBytes::Legacy},
      {"16 bytes with length 16 only", Bytes{9, 0, 1, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, FirstBytes::Legacy},
      {"16 bytes that look like nothing", Bytes(16, 0x42), FirstBytes::Refuse},
      {"a legacy request of 17 bytes", Cut(test::LegacyFrame(1, 0, Bytes(9)), 17), FirstBytes::Refuse},
      {"20 bytes without a marker", Bytes(20, 0), FirstBytes::Refuse},
      {"a legacy request split after 8 bytes", Cut(test::LegacyFrame(1, 0, Bytes(8)), 8), FirstBytes::Refuse},
  };
  for (const Row& row : rows)
    EXPECT_EQ(CServerLink::ClassifyFirstChunk(row.chunk.data(), row.chunk.size()), row.expected)
        << row.what;
}

TEST(FirstChunk, NeverReadsBeyondTheChunk) {
  // The seed changes on each run; putting a printed one here replays the same chunks.
  const unsigned seed = std::random_device{}();
  std::printf("FirstChunk random chunks: SEED=%u\n", seed);
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 20000; ++round) {
    // A quarter of the rounds use 16 or 116 bytes, the two legacy sizes, which a length drawn from
    // 0 to 199 would seldom hit.
    const std::size_t n = random() % 4 == 0 ? (random() % 2 ? 16 : 116) : random() % 200;
    // The buffer holds exactly n bytes, so a sanitizer build can catch a read past its end.
    Bytes chunk(n);
    for (auto& b : chunk) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
    const FirstBytes form = CServerLink::ClassifyFirstChunk(chunk.data(), n);
    // This includes n of 0, where data() may be null.
    if (n < 4) {
      ASSERT_EQ(form, FirstBytes::NeedMore);
    } else if (form == FirstBytes::Legacy) {
      ASSERT_TRUE(n == 16 || n == 116);
    }
  }
}

}  // namespace
}  // namespace orun
