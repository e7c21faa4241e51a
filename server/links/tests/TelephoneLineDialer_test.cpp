// The dial-drop messages of the Master Controller on SIP line 5 (four-wire
// client 7), driven through the decoder with a manual clock.
#include "server/links/CTelephoneLineDialer.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/Clock.h"
#include "server/links/tests/RecordingTelephoneLines.h"

namespace orun {
namespace {

// Dial text to wire codes: '>' seize, '?' release, '=' pause, 'x' an unknown code.
std::vector<std::uint8_t> Codes(std::string_view text) {
  std::vector<std::uint8_t> codes;
  for (char c : text) {
    // Digits 1 to 9 are their own code and 0 is sent as 10, so "10" becomes 1, 10.
    if (c >= '1' && c <= '9') codes.push_back(static_cast<std::uint8_t>(c - '0'));
    else if (c == '0') codes.push_back(10);
    else if (c == '*') codes.push_back(11);
    else if (c == '#') codes.push_back(12);
    else if (c == '>') codes.push_back(0x3E);
    else if (c == '?') codes.push_back(0x3F);
    else if (c == '=') codes.push_back(0x3D);
    else codes.push_back(0x20);
  }
  return codes;
}

// A message's body: line, count, codes.
std::vector<std::uint8_t> Body(std::uint16_t line, std::string_view text) {
  std::vector<std::uint8_t> codes = Codes(text);
  // The line goes high byte first: Body(5, ">") is 0, 5, 1, 0x3E. The count is one byte, so a text
  // must stay below 256 characters.
  std::vector<std::uint8_t> body = {static_cast<std::uint8_t>(line >> 8), static_cast<std::uint8_t>(line),
                                    static_cast<std::uint8_t>(codes.size())};
  body.insert(body.end(), codes.begin(), codes.end());
  return body;
}

// Send passes a text through the real decoder into the dialer, Pass moves time, and Taken returns
// what reached the lines since it was last called.
class TelephoneLineDialer : public ::testing::Test {
 protected:
  TelephoneLineDialer() { SetProcessClock(&clock); }
  // The process clock is reset here because the manual clock is a member and is destroyed right
  // after this body.
  ~TelephoneLineDialer() override { SetProcessClock(nullptr); }

  void Send(std::string_view text, std::uint16_t line = 5) {
    const std::vector<std::uint8_t> body = Body(line, text);
    TifDialDrop message;
    // A failed ASSERT leaves only Send; the calling test goes on.
    ASSERT_TRUE(DecodeDialDrop(body.data(), body.size(), message));
    dialer.ProcessDialDrop(message.line, message.codes, message.count);
  }
  void Pass(std::uint64_t ms) {
    clock.AdvanceMs(ms);
    // Moving the clock does nothing by itself: timeouts take effect in this call.
    dialer.ProcessTimers();
  }
  // The effects, repeats of the same one in a row counted once.
  std::vector<std::string> Taken() {
    std::vector<std::string> out;
    // Only neighbours are merged, so the same effect with another in between is listed twice.
    for (const std::string& call : lines.calls)
      if (out.empty() || out.back() != call) out.push_back(call);
    lines.calls.clear();
    return out;
  }

  CManualClock clock;
  test::CRecordingTelephoneLines lines;
  CTelephoneLineStatus status;
  // Declared last, since it is built from lines and status and must be destroyed before them.
  CTelephoneLineDialer dialer{lines, status};
};

using Effects = std::vector<std::string>;

TEST_F(TelephoneLineDialer, ASeizeLeftAloneIsReleasedAfterFifteenSeconds) {
  Send(">");
  EXPECT_EQ(Taken(), (Effects{"dialtone 7 1", "talk 7 5 1"}));
  EXPECT_EQ(status.Current(5), 2);
  // One millisecond short of the fifteen seconds, to pin the limit exactly.
  Pass(14999);
  EXPECT_EQ(Taken(), Effects{});
  Pass(1);
  EXPECT_EQ(Taken(), (Effects{"talk 7 5 0", "release 5", "dialtone 7 0", "ringback 7 0"}));
  EXPECT_EQ(status.Current(5), 0);
  // The release also ends the timeout, so it does not fire a second time.
  Pass(20000);
  EXPECT_EQ(Taken(), Effects{});
}

// Each row: messages (with the pass time before the next one), the line in a
// call or not, then the time until the number reaches the line and what it is.
struct DialCase {
  const char* name;
  // Sent back to back, with no time passing between them.
  std::vector<std::string> messages;
  bool inCall;
  std::uint64_t passedAfterMs;  // 0: never passed
  const char* passed;
};

// Each row sends its messages, then steps to just before and onto the expected moment. A pause
// arrives as p and an unknown code is dropped, so "12=3x4" gives "12p34"; thirty digits are cut to
// the first 25.
TEST_F(TelephoneLineDialer, TheDialPlanDecidesWhenTheNumberReachesTheLine) {
  const DialCase cases[] = {
      {"ten digits not starting with 0 or 1", {"2125551212"}, false, 1, "2125551212"},
      {"eleven starting with 1", {"1212555121", "2"}, false, 1, "12125551212"},
      {"ten starting with 1 wait", {"1212555121"}, false, 7000, "1212555121"},
      {"one digit waits seven seconds", {"1"}, false, 7000, "1"},
      {"0 is complete only by #", {"0123456789012"}, false, 7000, "0123456789012"},
      {"# while idle completes", {"0123", "#"}, false, 1, "0123"},
      {"# alone passes nothing", {"#"}, false, 0, ""},
      {"# in a call is a digit", {"#"}, true, 1, "#"},
      {"digits in a call go straight in", {"5"}, true, 1, "5"},
      {"pauses and unknown codes", {"12=3x4"}, false, 7000, "12p34"},
      {"codes after release are ignored", {"12?34"}, false, 0, ""},
      {"cut at 25 characters", {"0123456789", "0123456789", "0123456789"}, false, 7000, "0123456789012345678901234"},
  };
  for (const DialCase& c : cases) {
    SCOPED_TRACE(c.name);
    lines.inCall = c.inCall ? std::set<int>{5} : std::set<int>{};
    for (const std::string& message : c.messages) Send(message);
    // Drops the effects of the messages themselves, so that what follows comes from the timers
    // alone.
    Taken();
    // For 7000 this passes 6999 ms and expects silence; the Pass(1) below then reaches the limit.
    if (c.passedAfterMs > 1) {
      Pass(c.passedAfterMs - 1);
      EXPECT_EQ(Taken(), Effects{});
    }
    Pass(1);
    const Effects effects = Taken();
    // Nothing may come at once, nor after ten more seconds, which is longer than the seven-second
    // wait.
    if (c.passedAfterMs == 0) {
      Pass(10000);
      EXPECT_EQ(Taken(), Effects{});
      EXPECT_TRUE(effects.empty());
    } else if (c.inCall) {
      EXPECT_EQ(effects, Effects{std::string("dial 5 ") + c.passed});
    } else {
      // Outside a call the four-wire client is connected and hears ringback before the number is
      // dialled; in a call only the digits go out.
      EXPECT_EQ(effects, (Effects{"talk 7 5 1", "ringback 7 1", std::string("dial 5 ") + c.passed}));
      EXPECT_EQ(status.Current(5), 2);
    }
    EXPECT_EQ(dialer.DialBuffer(5), "");
    // All rows share one dialer, so the line is released before the next row.
    Send("?");
    Taken();
  }
}

TEST_F(TelephoneLineDialer, AReleaseWhileTheNumberRingsStopsTheRingback) {
  Send(">");
  Send("2125551212");
  Pass(1);
  // The first digits end the dial tone. The talk is set again when the number goes out, and shows
  // twice because other effects lie between.
  EXPECT_EQ(Taken(), (Effects{"dialtone 7 1", "talk 7 5 1", "dialtone 7 0", "talk 7 5 1", "ringback 7 1",
                               "dial 5 2125551212"}));
  Send("?");
  EXPECT_EQ(Taken(), (Effects{"talk 7 5 0", "release 5", "dialtone 7 0", "ringback 7 0"}));
  EXPECT_EQ(status.Current(5), 0);
}

// Tone numbers differ from the wire codes: 0 is sent as 10 but plays 0, * is 11 and plays 10, # is
// 12 and plays 11. An unknown code plays nothing, though it too ends the dial tone.
TEST_F(TelephoneLineDialer, OnlyASingleDigitMessagePlaysItsTone) {
  const struct {
    const char* text;
    Effects effects;
  } cases[] = {
      {"1", {"dialtone 7 0", "dtmf 7 1"}},
      {"0", {"dialtone 7 0", "dtmf 7 0"}},
      {"*", {"dialtone 7 0", "dtmf 7 10"}},
      {"#", {"dialtone 7 0", "dtmf 7 11"}},
      {"12", {"dialtone 7 0"}},
      {"x", {"dialtone 7 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Send(c.text);
    EXPECT_EQ(Taken(), c.effects);
    Send("?");
    Taken();
  }
}

TEST_F(TelephoneLineDialer, OnlySipLinesByClientIndexOrLabelIdAreDriven) {
  Send(">", 10005);  // the label of line 5
  EXPECT_EQ(Taken(), (Effects{"dialtone 7 1", "talk 7 5 1"}));
  for (std::uint16_t line : {std::uint16_t{6}, std::uint16_t{999}, std::uint16_t{1000}, std::uint16_t{10006},
                             std::uint16_t{20000}, kTifNoLine}) {
    Send(">123", line);
    EXPECT_EQ(Taken(), Effects{}) << line;
  }
}

// A status from the SIP client ends only the talk; no release goes back to the line. Each change
// is handed out by one collection, so the second of two in a row adds nothing.
TEST_F(TelephoneLineDialer, AnIdleStatusFromTheSipClientStopsTheTalkAndIsCollectedOnce) {
  Send(">");
  Taken();
  std::vector<std::pair<int, int>> sent;
  const auto collect = [&] { status.CollectChanges([&](int line, std::uint8_t s) { sent.emplace_back(line, s); }); };
  collect();
  EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{5, 2}}));
  SetSIPPortStatus(lines, status, 5, 0);
  EXPECT_EQ(Taken(), Effects{"talk 7 5 0"});
  collect();
  collect();
  EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{5, 2}, {5, 0}}));
  SetSIPPortStatus(lines, status, 6, 1);  // no four-wire client: only the status
  EXPECT_EQ(Taken(), Effects{});
  SetSIPPortStatus(lines, status, 1000, 1);  // out of range: nothing
  collect();
  EXPECT_EQ(sent.back(), (std::pair<int, int>{6, 1}));
}

TEST_F(TelephoneLineDialer, RandomMessagesNeverCrash) {
  std::mt19937 random(81);
  std::vector<std::uint8_t> body;
  for (int i = 0; i < 20000; ++i) {
    body.resize(random() % 40);
    for (auto& b : body) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 5 : random());
    if (body.size() >= 2 && random() % 2) body[0] = 0, body[1] = 5;
    TifDialDrop message;
    if (DecodeDialDrop(body.data(), body.size(), message)) {
      ASSERT_LE(message.count + 3, body.size());
      dialer.ProcessDialDrop(message.line, message.codes, message.count);
    }
    // Lets timeouts run between messages, so they meet half-dialled numbers too.
    if (i % 100 == 0) Pass(1000);
    // Checked after each round, whether or not the body was decoded.
    ASSERT_LE(dialer.DialBuffer(5).size(), CTelephoneLineDialer::kDialMax);
  }
}

}  // namespace
}  // namespace orun
