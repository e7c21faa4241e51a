/*
 * Builds payloads byte by byte and compares the text that comes back. The first test fixes the
 * exact line for each tally message and for an unknown id, then feeds bodies whose count, size or
 * parameter does not fit. The second throws random bodies at the same function, shaped so that
 * small counts come up often. The payloads are laid out by hand, so a change to the entry layouts
 * must be followed here.
 */
#include "tools/tally/TallyFrameText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/net/TallyMessages.h"

namespace orun {
namespace {

std::string Text(std::uint16_t id, std::uint16_t parameter, const std::vector<std::uint8_t>& payload) {
  return TallyFrameText(id, parameter, payload.data(), payload.size());
}

TEST(TallyFrameText, ReadsTheThreeMessagesAndNamesMalformedOnes) {
  // A 4-byte header with the count, then one 20-byte entry: the client number at 4 and four floats
  // from 8, in the order receive average, receive peak, transmit average, transmit peak.
  std::vector<std::uint8_t> levels(4 + 20);
  levels[0] = 1;
  levels[4] = 7;
  const float values[4] = {-100.0f, -100.0f, -12.5f, -3.0f};
  std::memcpy(levels.data() + 8, values, sizeof values);
  EXPECT_EQ(Text(8002, 0, levels), "PI_PHONE_LINE_AUDIO_SIGNAL_LEVELS [7 rx -100.0/-100.0 tx -12.5/-3.0]");
  std::vector<std::uint8_t> states(100);
  states[3] = 1;
  states[99] = 1;
  EXPECT_EQ(Text(8003, 100, states), "PI_PHONE_LINE_CONNECTION_STATES active: 3 99");
  // A 2-byte count, then one 86-byte entry: the client at 2, the name at 4 and the number at 46.
  // Each text has 42 bytes, or 21 two-byte units, so the entry ends at 88.
  std::vector<std::uint8_t> descriptions(2 + 86, 0);
  descriptions[0] = 1;
  descriptions[2] = 5;
  descriptions[4] = 'L';
  descriptions[46] = '1';
  EXPECT_EQ(Text(8004, 0, descriptions), "PI_PHONE_LINE_DESCRIPTIONS [5 \"L\" \"1\"]");
  EXPECT_EQ(Text(8000, 0, {1, 2}), "message 8000 (parameter 0, 2 bytes)");

  struct Case {
    std::uint16_t id;
    std::uint16_t parameter;
    std::vector<std::uint8_t> payload;
  };
  std::vector<std::uint8_t> unterminated(2 + 86, 'A');  // a name without its terminator stays inside its field
  // The count of 1 agrees with the 88 bytes, so only the missing terminators are unusual and the
  // frame must not be called malformed.
  unterminated[0] = 1;
  unterminated[1] = 0;
  // Each body breaks the form its id calls for. The third claims 2 entries, which would need 4 + 2
  // * 20 = 44 bytes, but has 5.
  const Case malformed[] = {
      {8002, 0, {}},                                          // no header
      {8002, 0, {0, 0, 0, 0}},                                // no entries
      {8002, 0, {2, 0, 0, 0, 1}},                             // fewer bytes than its count
      {8002, 0, std::vector<std::uint8_t>(4 + 20 * 101, 0)},  // count 0 in a long body
      {8003, 99, std::vector<std::uint8_t>(100)},             // wrong parameter
      {8003, 100, std::vector<std::uint8_t>(99)},             // short
      {8004, 0, {1}},                                         // half a count
      {8004, 0, {101, 0}},                                    // past 100 entries
  };
  for (const Case& c : malformed) {
    EXPECT_NE(Text(c.id, c.parameter, c.payload).find("malformed"), std::string::npos)
        << c.id << " " << c.payload.size();
  }
  EXPECT_EQ(Text(8004, 0, unterminated).find("malformed"), std::string::npos);
}

TEST(TallyFrameText, RandomBodiesAreNeverReadPastTheirEnd) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  for (int round = 0; round < 5000; ++round) {
    // Ids 8000 to 8005 cover the three tally messages and their neighbours, which take the general
    // line.
    const std::uint16_t id = static_cast<std::uint16_t>(8000 + random() % 6);
    std::vector<std::uint8_t> payload(random() % 400);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    // Half the time the low count byte becomes 0 to 4, and the high byte is cleared below.
    // Otherwise nearly every count would be far too large for a body under 400 bytes and fall at
    // the first check.
    if (!payload.empty() && random() % 2) payload[0] = static_cast<std::uint8_t>(random() % 5);
    if (payload.size() > 1) payload[1] = 0;
    // Half the calls use 100, the parameter the states message needs; an empty body is passed as a
    // null pointer.
    const std::string text = TallyFrameText(id, static_cast<std::uint16_t>(random() % 2 ? 100 : random()),
                                            payload.empty() ? nullptr : payload.data(), payload.size());
    // Checks only that some text comes back; a read past the end would show as a crash or in a
    // memory checker.
    ASSERT_FALSE(text.empty()) << "SEED=" << seed;
  }
}

}  // namespace
}  // namespace orun
