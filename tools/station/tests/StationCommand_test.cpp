// The commands of a staying station: each form read, everything else
// refused with a reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "tools/station/StationCommand.h"

namespace orun {
namespace {

// A row that parses must give both its kind and its value. The label rows include the ends of the
// range, 10000 and 29999, and the second row checks that tabs, leading blanks and a trailing
// carriage return count as blanks.
TEST(StationCommand, ReadsEveryCommand) {
  struct Row {
    const char* line;
    StationCommandKind kind;
    // Holds the label or number given, 1 or 0 for voice on and off, and 0 for a command that has
    // no such number. The two figures of "status 30 1" and the path of save do not show up here.
    std::int32_t value;
  };
  const Row rows[] = {
      {"talk on 10002", StationCommandKind::TalkOn, 10002},
      {"  talk\toff 29999\r", StationCommandKind::TalkOff, 29999},
      {"listen on 10000", StationCommandKind::ListenOn, 10000},
      {"listen off 10001", StationCommandKind::ListenOff, 10001},
      {"send 1000", StationCommandKind::Send, 1000},
      {"wait 1", StationCommandKind::Wait, 1},
      {"codec 9", StationCommandKind::Codec, 9},
      {"codec 0", StationCommandKind::Codec, 0},
      {"quit", StationCommandKind::Quit, 0},
      {"voice on", StationCommandKind::Voice, 1},
      {"voice off", StationCommandKind::Voice, 0},
      {"status", StationCommandKind::Status, 0},
      {"status 30 1", StationCommandKind::Status, 0},
      {"save /tmp/heard.wav", StationCommandKind::Save, 0},
      {"", StationCommandKind::None, 0},
      {"   ", StationCommandKind::None, 0},
      {"# talk on 10002", StationCommandKind::None, 0},
  };
  for (const Row& row : rows) {
    StationCommand command;
    std::string error;
    // Asserts rather than expects, because kind and value tell nothing once the line is refused.
    ASSERT_TRUE(ParseStationCommand(row.line, command, error)) << row.line << ": " << error;
    EXPECT_EQ(command.kind, row.kind) << row.line;
    EXPECT_EQ(command.value, row.value) << row.line;
  }
}

TEST(StationCommand, RefusesWhatItCannotUseWithAReason) {
  // Several lines miss by one step: 9999 and 30000 lie just outside the labels, 600001 just past
  // the longest send. Others have a word too many or too few, and the twenty-digit number does not
  // fit in 64 bits.
  const char* lines[] = {"talk on",      "talk on 9999", "talk on 30000", "talk up 10002", "talk on 10002 x", "voice", "voice up", "voice on 1", "status 30", "status 256 1", "status 1 x",
                         "send 0",       "send -5",      "send 600001",   "send 1e3",      "wait",
                         "codec 12",     "codec 254",    "codec -1",      "codec x",       "quit now",
                         "QUIT",         "talkon 10002", "send 99999999999999999999", "save", "save a b"};
  for (const char* line : lines) {
    StationCommand command;
    // Declared inside the loop so that a reason left by an earlier line cannot pass for this
    // one's.
    std::string error;
    EXPECT_FALSE(ParseStationCommand(line, command, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(StationCommand, RandomLinesAreReadOrRefusedWithAReason) {
  // The seed differs on each run; to repeat a failing run, put the printed number here.
  const std::uint32_t seed = std::random_device{}();
  std::printf("StationCommand random seed=%u\n", seed);
  SCOPED_TRACE(testing::Message() << "seed=" << seed);
  std::mt19937 random(seed);
  const char* words[] = {"talk", "listen", "on", "off", "send", "wait", "codec", "quit", "save", "voice", "status", "10002", "9", "0", "#", "\t", ""};
  for (int round = 0; round < 5000; ++round) {
    std::string line;
    // Joins zero to four words. Each is followed by a space or, one time in eight, by a random
    // byte, which may even be NUL.
    for (int n = static_cast<int>(random() % 5); n > 0; --n) {
      line += words[random() % std::size(words)];
      line += random() % 8 == 0 ? static_cast<char>(random() % 256) : ' ';
    }
    StationCommand command;
    std::string error;
    // A random line may well be valid, so only a refusal has something to check.
    if (!ParseStationCommand(line, command, error)) {
      EXPECT_FALSE(error.empty()) << line;
    }
  }
}

}  // namespace
}  // namespace orun
