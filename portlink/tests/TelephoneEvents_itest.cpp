// A bounded random sequence of line events and channel operations through
// the simulated board: nothing crashes and the line state stays in 0-4.
// ORUN_BOARDTEST_SEED repeats a sequence.
#include <algorithm>
#include <random>

#include "common/net/CPacketRingBuffer.h"
#include "portlink/CTelephoneBoard.h"
#include "portlink/tests/BoardChild.h"

namespace orun {
namespace {

using boardtest::Failures;

// A value already in the environment wins over a fresh one. It is read as decimal: "42" gives 42,
// and text that does not start with a number gives 0.
unsigned Seed() {
  if (const char* text = std::getenv("ORUN_BOARDTEST_SEED")) return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
  const auto seed = static_cast<unsigned>(std::random_device{}());
  // The child re-runs the test: it takes the same seed from here.
  setenv("ORUN_BOARDTEST_SEED", std::to_string(seed).c_str(), 1);
  return seed;
}

TEST(TelephoneEvents, RandomSequenceKeepsTheLineStateInRange) {
  const unsigned seed = Seed();
  // Printed before the child starts, so the output names the seed even if the sequence brings the
  // child down.
  std::printf("seed %u (ORUN_BOARDTEST_SEED=%u repeats it)\n", seed, seed);
  boardtest::ExpectInChild("board", "1", [seed] {
    Failures f;
    CTelephoneBoard& board = CTelephoneBoard::Instance();
    f.Expect(board.Initialize() == 0, "Initialize");
    CTelephoneChannel& channel = *board.GetChannel(0);
    CPacketRingBuffer playback(4096, "playback");
    CPacketRingBuffer capture(4096, "capture");
    channel.SetRings(&playback, &capture);
    // The seed's parity picks the mode: 42 runs with automatic answer on, 43 with it off.
    channel.SetAutomaticAnswer(seed % 2 == 0);
    f.Expect(channel.Open() == 0, "Open");
    std::mt19937 random(seed);
    const char* const commands[] = {"ring dxxxB1C1 555", "ringfail dxxxB1C1 129", "ringoff dxxxB1C1",
                                    "loopoff dxxxB1C1", "loopreverse dxxxB1C1", "callp dxxxB1C1 10 1",
                                    "callp dxxxB1C1 7", "event 1 137", "event 1 224", "event 1 129", "event 9 134 1"};
    constexpr int kCommands = static_cast<int>(std::size(commands));
    for (int i = 0; i < 300; ++i) {
      // With 11 commands the pick runs from 0 to 13: 0-10 send a command, 11 answers, 12 hangs up
      // and 13 dials. A command added to the table widens the range by itself.
      const int pick = static_cast<int>(random() % (kCommands + 3));
      if (pick < kCommands) boardtest::Control(commands[pick]);
      else if (pick == kCommands) channel.Answer();
      else if (pick == kCommands + 1) channel.HangUp();
      else channel.Dial("9");
      // The result of the call below is not looked at, so both start at 0, a value inside the
      // checked range.
      std::int32_t previous = 0, current = 0;
      channel.GetLineStateChange(previous, current);
      f.Expect(current >= 0 && current <= 4 && previous >= 0 && previous <= 4,
               "state " + std::to_string(current) + " after step " + std::to_string(i));
      // Stopping at the first bad state keeps the report to the step that caused it.
      if (!f.Text().empty()) break;
    }
    channel.Close();
    return f.Text().empty() ? "" : "seed " + std::to_string(seed) + ": " + f.Text();
  });
}

TEST(TelephoneEvents, BoardControlRejectsMalformedCommands) {
  const unsigned seed = Seed();
  std::printf("seed %u (ORUN_BOARDTEST_SEED=%u repeats it)\n", seed, seed);
  boardtest::ExpectInChild("board", "1", [seed] {
    Failures f;
    CTelephoneBoard& board = CTelephoneBoard::Instance();
    f.Expect(board.Initialize() == 0, "Initialize");
    f.Expect(board.GetChannel(0)->Open() == 0, "Open");
    std::mt19937 random(seed);
    const std::string words[] = {"ring", "callp", "event", "jack", "feed", "hookdelay",
                                 "dxxxB1C1", "-1", "99999999999999999999", "x"};
    for (int i = 0; i < 300; ++i) {
      std::string line;
      const int length = static_cast<int>(random() % 40);
      for (int j = 0; j < length; ++j) {
        // About one draw in four adds a whole word, so some lines get past the command name; the
        // others add one byte from 1 to 255, never a zero byte.
        if (random() % 4 == 0) line += words[random() % std::size(words)] + " ";
        else line += static_cast<char>(1 + random() % 255);
      }
      // A newline would split the text, and each string is meant to be one command.
      std::replace(line.begin(), line.end(), '\n', ' ');
      // This command makes the board's event wait fail, which is not what is tested here.
      if (line.find("failwait") != std::string::npos) continue;
      // Only the presence of a reply counts, since a random line may happen to be valid.
      f.Expect(!boardtest::Control(line).empty(), "no reply to a malformed command");
    }
    f.Expect(boardtest::Control("clear") == "OK\n", "the board stopped answering");
    return f.Text().empty() ? "" : "seed " + std::to_string(seed) + ": " + f.Text();
  });
}

}  // namespace
}  // namespace orun
