// orun-boardsim: sends one command to the simulated voice board of a running
// program (its control socket) and prints the reply.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/boardsim/BoardSimControl.h"

// Joins its arguments into one command line, sends it through SendControlCommand and prints what
// comes back. The exit code tells a script what happened: 0 for success or --help, 1 when the
// board cannot be reached or answers with an error, 2 when no command was given.
int main(int argc, char** argv) {
  std::string path = orun::boardsim::ControlSocketPath();
  int first = 1;
  // Needs the path as well as the option. With "--socket PATH" and nothing more, first becomes 3,
  // equal to argc, and the usage follows with exit code 2.
  if (argc > 2 && std::strcmp(argv[1], "--socket") == 0) {
    path = argv[2];
    first = 3;
  }
  if (first >= argc || std::strcmp(argv[first], "--help") == 0) {
    std::printf("usage: orun-boardsim [--socket PATH] COMMAND [ARGUMENTS]\n"
                "  ring CHANNEL [NUMBER]     ring a line, with a caller number\n"
                "  ringfail CHANNEL CODE     ring with a caller-ID failure (128, 129, 130, ...)\n"
                "  ringoff CHANNEL           stop ringing\n"
                "  loopoff CHANNEL           drop loop current\n"
                "  loopreverse CHANNEL       reverse loop current\n"
                "  callp CHANNEL RESULT [T]  answer a dial: call-progress result and connection type\n"
                "  jack CHANNEL 0|1          set the audio-input-jack parameter\n"
                "  feed CHANNEL FILE         the line's audio (8-bit, 8 kHz) in real time\n"
                "  record CHANNEL FILE       append what the board plays to FILE\n"
                "  failcall CHANNEL ENTRY ERROR  the entry's next call fails with that last error\n"
                "                            (dx_sethook, ec_setparm; 1 is a system error)\n"
                "  hookdelay CHANNEL MS      the channel's hook events come MS later\n"
                "  event HANDLE TYPE [WORD]  post any event\n"
                "  failwait [TEXT]           make the event wait fail\n"
                "  dump | clear              every call with its arguments; forget them\n"
                "The socket: ORUN_BOARDSIM_SOCKET, else %s\n",
                path.c_str());
    return first >= argc ? 2 : 0;
  }
  std::string command;
  // One space between arguments and none in front, so "ring" and "dxxxB1C1" become "ring
  // dxxxB1C1".
  for (int i = first; i < argc; ++i) command += (i > first ? " " : "") + std::string(argv[i]);
  std::string reply;
  if (!orun::boardsim::SendControlCommand(path, command, reply)) {
    std::fprintf(stderr, "orun-boardsim: %s\n", reply.c_str());
    return 1;
  }
  std::fputs(reply.c_str(), stdout);
  // Searching backwards from position 0 can match only there, so this tests the beginning of the
  // reply.
  return reply.rfind("ERROR", 0) == 0 ? 1 : 0;
}
