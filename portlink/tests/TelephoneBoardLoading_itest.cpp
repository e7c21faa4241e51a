// Loading the board libraries by name and finding the channels, each case
// in a child process with the simulated board.
#include <cstring>

#include "portlink/CTelephoneBoard.h"
#include "portlink/tests/BoardChild.h"

namespace orun {
namespace {

using boardtest::Failures;

// One set-up of the simulated board and what Initialize must make of it. The folder and boards
// texts go unchanged to the child process.
struct LoadingCase {
  const char* name;
  const char* folder;
  const char* boards;
  // In the rows below, -1 goes with no channels, 1 with a second board that failed while the first
  // one's channels remain, and 0 with success.
  int result;
  std::vector<const char*> channels;
  // Null where the row does not check the trace.
  const char* trace;
  std::vector<std::string> calls = {};  // in this order
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const LoadingCase& c, std::ostream* out) { *out << c.name; }

class TelephoneBoardLoading : public testing::TestWithParam<LoadingCase> {};

TEST_P(TelephoneBoardLoading, GivesItsResultAndChannels) {
  const LoadingCase& c = GetParam();
  // CTelephoneBoard is a single object per process, so without a child of its own a case would
  // meet the board as an earlier case had initialized it.
  boardtest::ExpectInChild(c.folder, c.boards, [&c] {
    Failures f;
    CTelephoneBoard& board = CTelephoneBoard::Instance();
    const int result = board.Initialize();
    f.Expect(result == c.result, "Initialize gave " + std::to_string(result));
    f.Expect(board.IsPresent() == !c.channels.empty(), "IsPresent");
    f.Expect(board.GetChannelCount() == static_cast<int>(c.channels.size()),
             "channel count " + std::to_string(board.GetChannelCount()));
    // Names are compared by index, so the order of the channels counts as well as their number.
    for (int n = 0; n < static_cast<int>(c.channels.size()); ++n) {
      const char* name = board.GetChannelName(n);
      f.Expect(name && std::strcmp(name, c.channels[static_cast<std::size_t>(n)]) == 0,
               "channel " + std::to_string(n) + " is " + std::string(name ? name : ""));
      f.Expect(board.FindChannel(c.channels[static_cast<std::size_t>(n)]) == board.GetChannel(n), "FindChannel");
    }
    // The count itself is the first index past the end; for a row without channels that is index
    // 0.
    f.Expect(board.GetChannelName(static_cast<int>(c.channels.size())) == nullptr, "a name past the channels");
    f.Expect(board.FindChannel("dxxxB9C1") == nullptr, "FindChannel of an absent name");
    if (c.trace) f.Expect(boardtest::HasTrace(c.trace), std::string("no trace: ") + c.trace);
    const std::string dump = c.calls.empty() ? "" : boardtest::Dump();
    // Each search starts where the previous call was found, so the calls must appear in the listed
    // order, though others may lie between them. After a miss the loop stops, since a search from
    // npos would fail for the remaining calls too.
    std::size_t at = 0;
    for (const std::string& call : c.calls) {
      at = dump.find(call, at);
      f.Expect(at != std::string::npos, "no call " + call + " in order in\n" + dump);
      if (at == std::string::npos) break;
    }
    // Also runs for result 1: the channels of the good board must work although the other board
    // failed.
    if (c.result != -1 && !c.channels.empty()) {
      // The channels found get their events: a ring reaches the first one.
      CTelephoneChannel* channel = board.GetChannel(0);
      f.Expect(channel->Open() == 0, "Open");
      f.Expect(boardtest::Control("ring " + std::string(c.channels[0]) + " 42") == "OK\n", "ring");
      // Polled, because the ring reaches the channel as an event and not as a result of the
      // command.
      f.Expect(boardtest::WaitFor([&] { return channel->GetLineState() == kLineRinging; }), "no ringing state");
      f.Expect(boardtest::Dump().find("dx_setuio(read, write, seek) = 0") != std::string::npos, "dx_setuio");
    }
    return f.Text();
  });
}

// With "12" one board offers twelve sub-devices, but there are ten records, so C11 and C12 are
// left out and the trace names C12. With "3,2" the channels of both boards share one numbering:
// dxxxB2C1 is channel 3. The case names become parts of test names, so they may hold only letters,
// digits and underscores, and must differ from one another.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelephoneBoardLoading,
    testing::Values(
        LoadingCase{"NoLibrary", "absent", "4", -1, {}, "Dialogic library libsrlmt.so not loaded: libsrlmt.so: cannot open shared object file: No such file or directory"},
        LoadingCase{"OneLibraryMissing", "partial", "4", -1, {}, nullptr},
        LoadingCase{"OneEntryPointMissing", "lacking", "4", -1, {}, nullptr},
        LoadingCase{"AllPresent", "board", "4", 0, {"dxxxB1C1", "dxxxB1C2", "dxxxB1C3", "dxxxB1C4"}, nullptr,
                    {"sr_getboardcnt(Voice) = 0, count 1", "sr_getboardcnt(DTI) = 0, count 0", "dx_open(dxxxB1, 0) = 1",
                     "SRLGetSubDevicesOnVirtualBoard(1, 4, null) = 15", "SRLGetSubDevicesOnVirtualBoard(1, 4, buffer) = 0",
                     "dx_close(1) = 0", "dx_setuio(read, write, seek) = 0"}},
        LoadingCase{"BoardFailsToOpenAfterAGoodOne", "board", "2,open", 1, {"dxxxB1C1", "dxxxB1C2"},
                    "ERROR: Dialogic initialization unable to open board 'dxxxB2'"},
        LoadingCase{"BoardFailsToReadAfterAGoodOne", "board", "2,read", 1, {"dxxxB1C1", "dxxxB1C2"},
                    "ERROR: Dialogic initialization unable to get Sub Devices on board 'dxxxB2'"},
        LoadingCase{"TwelveSubDevices", "board", "12", 0,
                    {"dxxxB1C1", "dxxxB1C2", "dxxxB1C3", "dxxxB1C4", "dxxxB1C5", "dxxxB1C6", "dxxxB1C7",
                     "dxxxB1C8", "dxxxB1C9", "dxxxB1C10"},
                    "Dialogic sub-device dxxxB1C12 of board 'dxxxB1' left out: all 10 channel records in use"},
        LoadingCase{"TwoBoards", "board", "3,2", 0, {"dxxxB1C1", "dxxxB1C2", "dxxxB1C3", "dxxxB2C1", "dxxxB2C2"}, nullptr}),
    [](const testing::TestParamInfo<LoadingCase>& param) { return param.param.name; });

}  // namespace
}  // namespace orun
