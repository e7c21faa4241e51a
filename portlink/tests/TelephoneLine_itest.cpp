// Lines through the simulated board: each case a table of steps (a control
// command or a channel operation), with the line state, the library calls
// and the traces each step must give.
#include <cstring>

#include "portlink/CTelephoneBoard.h"
#include "portlink/tests/BoardChild.h"

namespace orun {
namespace {

using boardtest::Failures;
using boardtest::HasTrace;

// The two dial operations send different digits, "123" and "45", so the expected dx_dial calls can
// tell them apart.
enum class Op { None, Answer, HangUp, DialIdle, DialConnected, CloseAndOpen };

// One row of a case. RunStep sends the control command first, then does the operation, then checks
// the rest. The defaults switch a check off: -1 for the numbers, an empty list for the texts.
struct Step {
  const char* control = nullptr;  // a command to the simulated board
  Op op = Op::None;
  int state = -1;                 // the line state to reach, -1 any
  // Pieces of text to find in the board's call record. Each is looked for by itself, so the order
  // of the list is not checked, and a shortened entry such as "dx_playiottdata(1" matches whatever
  // arguments follow.
  std::vector<std::string> calls;
  std::vector<std::string> traces;
  // Looked for once, after the awaited traces, state and calls have come, so a step needs at least
  // one of those to show that its work was done.
  std::vector<std::string> absentCalls;
  int callerIdAtState = -1;       // 1: present once the state is reached, 0: absent
  int firstChange = -1;           // the state the first reported change goes to, from 0
};

// Each case runs in a child of its own, while its steps share one channel: a step starts from the
// line state the step before it left.
struct LineCase {
  const char* name;
  bool automaticAnswer;
  const char* jack;  // the audio-input-jack parameter before Open
  std::vector<Step> steps;
  bool digitalBoardTimeslot = false;  // a digital network board, and the user associates a timeslot
};

// The user's answer to the timeslot question, as the window would give it.
class YesToTimeslot : public ITimeslotQuestion {
 public:
  // Keeps title and text joined by a bar, so that the test can compare the whole question with one
  // string, and agrees to the timeslot.
  bool Ask(const char* text, const char* title) override {
    asked = std::string(title) + "|" + text;
    return true;
  }
  std::string asked;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

const char* const kChannel = "dxxxB1C1";

// What dialling from an idle line must call after the hook change: the tone settings, then the
// start of call analysis and the dial. The last entry contains the digits "123", so the list fits
// DialIdle only.
std::vector<std::string> ToneCalls() {
  return {"dx_chgfreq(250, 400, 125, 400, 125)", "dx_chgfreq(251, 402, 125, 402, 125)",
          "dx_chgfreq(252, 401, 125, 401, 125)", "dx_chgfreq(253, 500, 200, 0, 0)",
          "dx_chgdur(253, 55, 40, 55, 40)",      "dx_chgrepcnt(253, 4)",
          "dx_chgfreq(255, 500, 200, 500, 200)", "dx_chgrepcnt(255, 4)",
          "dx_chgfreq(254, 450, 150, 0, 0)",     "dx_chgdur(254, 130, 105, 580, 415)",
          "dx_chgfreq(256, 450, 150, 450, 150)", "dx_chgdur(256, 130, 105, 580, 415)",
          "dx_chgfreq(258, 2150, 150, 0, 0)",    "dx_chgdur(258, 25, -25, 0, 0)",
          "dx_chgfreq(259, 1100, 50, 0, 0)",     "dx_chgdur(259, 25, -25, 0, 0)",
          "dx_deltones(1) = 0",                  "dx_initcallp(1) = 0",
          "dx_clrcap()",                          "dx_dial(1, 123, cap 100 300 10 3000 4, 0x8001) = 0"};
}

// The calls that start sound in both directions. The dx_playiottdata entry must stay last: the
// dialling case takes it alone with back(), where it expects playback to start but does not ask
// for the other calls.
const std::vector<std::string> kStreamingCalls = {
    "dx_clrdigbuf(1) = 0", "ec_setparm(1, 0x2000021d, 0) = 0", "ec_setparm(1, 0x2000021c, 1) = 0",
    "ec_setparm(1, 0x30000005, 1024) = 0",
    "ec_stream(1, {type 1, term 4, length 1, flags 11, data 0}, {format 1, data 8, rate 0x40, bits 8}, callback, 0x9000) = 0",
    "dx_playiottdata(1, {type 20, handle 1, offset 0, length -1}, {type 1, term 4, length 1, flags 11, data 0}, "
    "{format 1, data 8, rate 0x40, bits 8}, 0x8000) = 0"};

// The first list is taken by value and extended, so the shared constants passed as the second stay
// as they are.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Plays one step and returns the failures as text, empty if it passed. Traces, state and calls are
// polled with WaitFor, because the channel reacts to board events in its own time; the other
// checks look once and rely on those waits having finished.
std::string RunStep(CTelephoneChannel& channel, const Step& step, std::size_t index) {
  Failures f;
  const std::string where = "step " + std::to_string(index) + ": ";
  // Both records are emptied before the step acts, so a match can only come from this step or from
  // work still running from the one before.
  boardtest::Control("clear");
  boardtest::ClearTraces();
  if (step.control) {
    const std::string reply = boardtest::Control(step.control);
    f.Expect(reply == "OK\n", where + step.control + " gave " + reply);
  }
  switch (step.op) {
    case Op::Answer: channel.Answer(); break;
    case Op::HangUp: channel.HangUp(); break;
    case Op::DialIdle: channel.Dial("123"); break;
    case Op::DialConnected: channel.Dial("45"); break;
    case Op::CloseAndOpen:
      channel.Close();
      f.Expect(channel.Open() == 0, where + "Open again");
      break;
    case Op::None: break;
  }
  for (const std::string& text : step.traces)
    f.Expect(boardtest::WaitFor([&] { return HasTrace(text); }), where + "no trace " + text);
  if (step.state >= 0)
    f.Expect(boardtest::WaitFor([&] { return channel.GetLineState() == step.state; }),
             where + "state " + std::to_string(channel.GetLineState()) + ", not " + std::to_string(step.state));
  // Read once, without waiting, so it has to come after the wait for the state.
  if (step.callerIdAtState >= 0) f.Expect(channel.HasCallerId() == (step.callerIdAtState == 1), where + "caller ID present");
  // The first change read after the step must start at 0 and go straight to the given state, even
  // if the line passed through others on the way.
  if (step.firstChange >= 0) {
    std::int32_t previous = -1, current = -1;
    f.Expect(channel.GetLineStateChange(previous, current) && previous == 0 && current == step.firstChange,
             where + "first change " + std::to_string(previous) + " to " + std::to_string(current));
  }
  std::string dump;
  for (const std::string& call : step.calls) {
    f.Expect(boardtest::WaitFor([&] { return (dump = boardtest::Dump()).find(call) != std::string::npos; }),
             where + "no call " + call + " in\n" + dump);
  }
  // Taken anew because the text is still empty if the step expects no calls, and then every absent
  // call would pass unseen.
  dump = boardtest::Dump();
  for (const std::string& call : step.absentCalls) f.Expect(dump.find(call) == std::string::npos, where + "unexpected " + call);
  return f.Text();
}

class TelephoneLine : public testing::TestWithParam<LineCase> {};

TEST_P(TelephoneLine, FollowsItsSteps) {
  const LineCase& c = GetParam();
  // Set before the child starts, as the simulated board reads its kind from the environment. The
  // other branch removes the variable, so that a timeslot case cannot change the board of the
  // cases run after it in the same process.
  if (c.digitalBoardTimeslot) setenv("ORUN_BOARDSIM_DTI", "1", 1);
  else unsetenv("ORUN_BOARDSIM_DTI");
  boardtest::ExpectInChild("board", "2", [&c] {
    Failures f;
    CTelephoneBoard& board = CTelephoneBoard::Instance();
    YesToTimeslot question;
    if (c.digitalBoardTimeslot) board.SetTimeslotQuestion(&question);
    f.Expect(board.Initialize() == 0, "Initialize");
    CTelephoneChannel& channel = *board.FindChannel("dxxxB1C1");
    // Sent before Open, so the channel finds the jack setting in place when it opens.
    if (c.jack) boardtest::Control(std::string("jack ") + kChannel + " " + c.jack);
    channel.SetRingCount(1);
    channel.SetAutomaticAnswer(c.automaticAnswer);
    f.Expect(channel.IsAutomaticAnswer() == c.automaticAnswer, "IsAutomaticAnswer");
    // Drops the calls made by Initialize, so the record read after Open holds those of Open.
    boardtest::Control("clear");
    f.Expect(channel.Open() == 0, "Open");
    const std::string opened = boardtest::Dump();
    // dx_open returns 1, and this handle is the first argument of the calls expected in the tables
    // below. One record is searched for all of them, in no set order.
    for (const char* call : {"dx_open(dxxxB1C1, 0) = 1", "dx_setchxfercnt(1, 5) = 0", "dx_setsvmt(1, 2, null, 32) = 0",
                             "dx_getparm(1, 0x20000e04) = 0, value 0", "dx_setparm(1, 0x20000e04, 1) = 0",
                             "dx_getparm(1, 0x20000e05) = 0"})
      f.Expect(opened.find(call) != std::string::npos, std::string("Open made no ") + call);
    // With a timeslot the network side has the hook and the rings.
    for (const char* call : {"dx_setevtmsk(1, 0x81051) = 0", "dx_setparm(1, 0x28000001, 2) = 0"})
      f.Expect((opened.find(call) != std::string::npos) != c.digitalBoardTimeslot, std::string("Open and ") + call);
    if (c.digitalBoardTimeslot)
      f.Expect(question.asked == "A digital network board has been detected|This channel appears to have a digital "
                                 "network frontend\nDo you wish to associate a network timeslot with the voice channel?",
               "asked " + question.asked);
    f.Expect(HasTrace("dxxxB1C1 Device Opened"), "no Device Opened");
    // Later steps build on the state left by earlier ones, so the first failure ends the case;
    // going on would only report its consequences.
    for (std::size_t i = 0; i < c.steps.size() && f.Text().empty(); ++i) {
      const std::string failed = RunStep(channel, c.steps[i], i);
      if (!failed.empty()) return failed;
    }
    return f.Text();
  });
}

// Serves the ring, ringfail and ringoff commands. With callerId left at -1 the step does not check
// the caller ID.
Step Ring(const char* command, int state, std::vector<std::string> traces, int callerId = -1) {
  Step step;
  step.control = command;
  step.state = state;
  step.traces = std::move(traces);
  step.callerIdAtState = callerId;
  return step;
}

// Ring off must bring the line back to idle and remove the caller ID, so another ring can follow
// in the same case.
Step RingOff() { return Ring("ringoff dxxxB1C1", kLineIdle, {"dxxxB1C1 Ring off"}, 0); }

// A step that acts on the channel and sends nothing to the board; the lambdas in the table add a
// command where they need one.
Step Do(Op op, int state, std::vector<std::string> calls, std::vector<std::string> traces = {}) {
  Step step;
  step.op = op;
  step.state = state;
  step.calls = std::move(calls);
  step.traces = std::move(traces);
  return step;
}

// A step driven by the board alone. It shares its name with boardtest::Control, which sends a
// command at once, so calls to that one keep their qualifier.
Step Control(const char* command, int state, std::vector<std::string> calls, std::vector<std::string> traces) {
  Step step = Do(Op::None, state, std::move(calls), std::move(traces));
  step.control = command;
  return step;
}

// Expected alike when loop current drops, when it reverses and when the user hangs up: both stop
// calls and the hook going down.
const std::vector<std::string> kHangUpCalls = {"dx_stopch(1, 0x0) = 0", "dx_sethook(1, 0, 0x8000) = 0",
                                               "ec_stopch(1, 3, 0x8000) = 0"};

// The name function at the end turns each case's name into part of the test name, so names must be
// unique and hold only letters, digits and underscores. In the caller ID case the literal is split
// after \x01, because a hex escape would otherwise swallow the digits behind it; the control
// character must go and the number end after 49 digits. Event type 300 is expected as 0x12c, the
// same number in hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelephoneLine,
    testing::Values(
        LineCase{"RingingWithCallerIdThenRingOff", false, nullptr,
                 {Ring("ring dxxxB1C1 5551234", kLineRinging, {"dxxxB1C1 Ringing...", "Caller ID \"5551234\"."}, 1),
                  RingOff()}},
        LineCase{"CallerIdFailures", false, nullptr,
                 {Ring("ringfail dxxxB1C1 128", kLineRinging, {"Call received, no Caller ID."}, 0), RingOff(),
                  Ring("ringfail dxxxB1C1 129", kLineRinging, {"Call received, Caller ID was blocked."}, 0), RingOff(),
                  Ring("ringfail dxxxB1C1 130", kLineRinging, {"Call received, Caller ID out of area."}, 0), RingOff(),
                  Ring("ringfail dxxxB1C1 0", kLineRinging, {"Call received from \"\"."}, 0), RingOff(),
                  Ring("ringfail dxxxB1C1 7", kLineRinging, {"Call received, Caller ID Unknown error 7."}, 0)}},
        LineCase{"CallerIdBoundedAndPrintable", false, nullptr,
                 {Ring("ring dxxxB1C1 12\x01" "34567890123456789012345678901234567890123456789012345", kLineRinging,
                       {"Caller ID \"1234567890123456789012345678901234567890123456789\".",
                        "dxxxB1C1: caller ID characters outside printable ASCII dropped"}, 1)}},
        LineCase{"AutomaticAnswer", true, nullptr,
                 {[] {
                   // No operation is given: the ring alone must carry the line through off-hook to
                   // connected.
                   Step step = Ring("ring dxxxB1C1 77", kLineConnected, {"dxxxB1C1: Event TDX_SETHOOK ... Off-hook"}, 1);
                   // Ringing must not show up as a change of its own: the first one reported goes
                   // from 0 to connected.
                   step.firstChange = kLineConnected;
                   step.calls = Join({"dx_sethook(1, 1, 0x8000) = 0"}, kStreamingCalls);
                   return step;
                 }()}},
        LineCase{"AnswerWhileRingingThenLoopCurrentDrop", false, nullptr,
                 {Ring("ring dxxxB1C1 1", kLineRinging, {}),
                  Do(Op::Answer, kLineConnected, Join({"dx_sethook(1, 1, 0x8000) = 0"}, kStreamingCalls),
                     {"dxxxB1C1: Initiating off-hook ..."}),
                  Control("loopoff dxxxB1C1", kLineOnHook, kHangUpCalls,
                          {"dxxxB1C1 Loopcurrent off", "dxxxB1C1: Event TDX_SETHOOK ... On-hook"})}},
        LineCase{"LoopCurrentReversalInACall", false, nullptr,
                 {Do(Op::Answer, kLineOffHook, {"dx_sethook(1, 1, 0x8000) = 0"}),
                  Control("loopreverse dxxxB1C1", kLineOnHook, kHangUpCalls, {"dxxxB1C1 Loopcurrent reversal"})}},
        LineCase{"CloseInACallThenAnswerAgain", false, nullptr,
                 {Do(Op::Answer, kLineOffHook, {"dx_sethook(1, 1, 0x8000) = 0"}),
                  Do(Op::CloseAndOpen, -1, {"dx_sethook(1, 0, 0x8000) = 0", "dx_close(1) = 0", "dx_open(dxxxB1C1, 0) = 1"}),
                  Do(Op::Answer, kLineOffHook, {"dx_sethook(1, 1, 0x8000) = 0"})}},
        LineCase{"DialIdleConnectsThenDialsPlainly", false, nullptr,
                 {Do(Op::DialIdle, kLineOffHook, Join({"dx_sethook(1, 1, 0x8000) = 0"}, ToneCalls()),
                     {"dxxxB1C1 calling 123 with PerfectCall"}),
                  Control("callp dxxxB1C1 10 3", kLineConnected, {kStreamingCalls.back()},
                          {"dxxxB1C1: Event TDX_CALLP ... Call complete:", "Connection due to Positive Voice Detection."}),
                  Do(Op::DialConnected, kLineConnected,
                     {"dx_stopch(1, 0x0) = 0", "dx_dial(1, 45, cap null, 0x8000) = 0", kStreamingCalls.back()},
                     {"Dialing 45...", "Event: TDX_DIAL"}),
                  Do(Op::HangUp, kLineOnHook, kHangUpCalls, {"dxxxB1C1: Initiating on-hook ..."})}},
        LineCase{"BusyLeavesTheLineOffHook", false, nullptr,
                 {Do(Op::DialIdle, kLineOffHook, {"dx_dial(1, 123, cap 100 300 10 3000 4, 0x8001) = 0"}),
                  Control("callp dxxxB1C1 7", kLineOffHook, {}, {"LineBusy."})}},
        LineCase{"AudioInputJackRefusesHookChanges", false, "1",
                 {[] {
                   // The line was idle before the step too, so the state proves nothing here; the
                   // trace shows that Answer ran and was refused.
                   Step step = Do(Op::Answer, kLineIdle, {},
                                  {"Audio Input Jack must be disabled before changing the channel hook state."});
                   // The bare name matches a hook call with any arguments.
                   step.absentCalls = {"dx_sethook"};
                   return step;
                 }()}},
        LineCase{"TimeslotAssociatedLeavesTheHookAlone", false, nullptr,
                 {[] {
                   // Unlike the jack case, the off-hook trace does appear, yet no hook call may
                   // reach the board library and the line stays idle.
                   Step step = Do(Op::Answer, kLineIdle, {}, {"dxxxB1C1: Initiating off-hook ..."});
                   step.absentCalls = {"dx_sethook"};
                   return step;
                 }()},
                 true},
        LineCase{"FailureReports", false, nullptr,
                 {[] {
                   // RunStep sends the command before the operation, so the failure is in place
                   // when Answer makes its hook call. The record shows the call with result -1,
                   // and the line must stay idle.
                   Step step = Do(Op::Answer, kLineIdle, {"dx_sethook(1, 1, 0x8000) = -1"},
                                  {"ERROR: dxxxB1C1 Requesting Offhook... Simulated failure"});
                   step.control = "failcall dxxxB1C1 dx_sethook 5";
                   return step;
                 }(),
                  [] {
                    // With 1 in the command the trace reports a code instead of the failure text,
                    // and that code is 5, not the 1 given here.
                    Step step = Do(Op::Answer, kLineIdle, {"dx_sethook(1, 1, 0x8000) = -1"}, {"ERROR: dxxxB1C1 ... Code 5"});
                    step.control = "failcall dxxxB1C1 dx_sethook 1";
                    return step;
                  }(),
                  [] {
                    // Here the hook change works, so the failures of the two steps before must no
                    // longer apply. Losing the ec_setparm call costs the incoming stream only:
                    // playback still starts and the line is off-hook. The 9 in the command comes
                    // back as 0x09 in the trace.
                    Step step = Do(Op::Answer, kLineOffHook, {"dx_playiottdata(1"},
                                   {"ERROR: ec_setparm(DXCH_BARGEIN): \"Simulated failure\" (0x09)"});
                    step.control = "failcall dxxxB1C1 ec_setparm 9";
                    // Matches ec_stream with any arguments, but not ec_stopch or ec_setparm.
                    step.absentCalls = {"ec_stream"};
                    return step;
                  }()}},
        LineCase{"ErrorUnknownAndForeignEvents", false, nullptr,
                 {Control("event 1 137", -1, {"ec_stopch(1, 3, 0x8000) = 0"},
                          {"dxxxB1C1: Event TDX_ERROR ... Error Msg = , Lasterror = 0, state = 1."}),
                  Control("event 1 300", -1, {}, {"dxxxB1C1: Event <Unknown> ... Type: 0x12c, Last Error: 0"}),
                  Control("event 2 134 1", kLineIdle, {}, {"Dialogic event for handle 2 that no open channel owns: ignored"}),
                  Control("event 40 134 1", kLineIdle, {}, {"Dialogic event for handle 40 that no open channel owns: ignored"}),
                  Control("failwait board gone", -1, {"sr_waitevt(-1) = -1"}, {"sr_waitevt: board gone"})}}),
    [](const testing::TestParamInfo<LineCase>& param) { return param.param.name; });

}  // namespace
}  // namespace orun
