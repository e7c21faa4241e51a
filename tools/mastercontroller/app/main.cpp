// orun-master-controller [--port P] [SCRIPT]: a Master Controller simulator
// on 127.0.0.1. It waits for a telephone interface's link and runs the
// script (a file, or standard input), one command a line:
//   send HEX...        send a message (id byte first)
//   dial LINE TEXT     send a dial-drop request ('>' seize, '?' release, '=' pause)
//   expect HEX...      wait up to 20 s for the next message starting so
//   quiet MS           fail when any message arrives within MS
//   pause MS           wait
// Every message from the interface is printed with its name when the
// script reads on; lines starting with '#' are comments. Exit status 1 when
// an expectation fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/mastercontroller/CMasterController.h"

using orun::mastercontroller::Bytes;
using orun::mastercontroller::CMasterController;
using orun::rudppeer::ParseHex;
using orun::rudppeer::ToHex;

namespace {

struct Script {
  CMasterController& mc;
  std::size_t next = 0;   // first message not yet matched by expect
  std::size_t shown = 0;  // first message not yet printed

  void PrintArrivals() {
    const auto all = mc.Received();
    for (; shown < all.size(); ++shown)
      std::printf("<- %-30s %s\n", CMasterController::MessageName(all[shown].empty() ? 0xFF : all[shown][0]),
                  ToHex(all[shown]).c_str());
  }

  bool Run(const std::string& line) {
    std::istringstream in(line);
    std::string command, rest;
    in >> command;
    std::getline(in, rest);
    if (command.empty() || command[0] == '#') return true;
    const int ms = std::atoi(rest.c_str());
    if (command == "pause") {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return true;
    }
    if (command == "quiet") {
      const std::size_t before = mc.Received().size();
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      const bool quiet = mc.Received().size() == before;
      std::printf("quiet %d ms: %s\n", ms, quiet ? "yes" : "NO");
      next = mc.Received().size();
      return quiet;
    }
    std::optional<Bytes> bytes;
    if (command == "dial") {
      std::istringstream args(rest);
      unsigned number = 0;
      std::string text;
      args >> number >> text;
      bytes = CMasterController::DialDrop(static_cast<std::uint16_t>(number), text.c_str());
      command = "send";
    } else {
      bytes = ParseHex(rest);
    }
    if (!bytes) {
      std::printf("bad hex: %s\n", line.c_str());
      return false;
    }
    if (command == "send") {
      const bool sent = mc.Send(*bytes);
      std::printf("sent %s%s\n", ToHex(*bytes).c_str(), sent ? "" : " (link not up)");
      return sent;
    }
    if (command == "expect") {
      std::size_t at = 0;
      const bool found = mc.WaitFor(*bytes, next, 20000, &at).has_value();
      if (found) next = at + 1;
      std::printf("expect %s: %s\n", ToHex(*bytes).c_str(), found ? "seen" : "NOT SEEN");
      return found;
    }
    std::printf("unknown command: %s\n", line.c_str());
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  unsigned port = 27415;
  const char* scriptFile = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
      port = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (argv[i][0] != '-') {
      scriptFile = argv[i];
    } else {
      std::fprintf(stderr, "usage: orun-master-controller [--port P] [SCRIPT]\n");
      return 2;
    }
  }
  CMasterController mc;
  if (!mc.Open(static_cast<std::uint16_t>(port))) {
    std::fprintf(stderr, "cannot bind 127.0.0.1:%u\n", port);
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", mc.Port());
  std::fflush(stdout);
  while (!mc.IsUp()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::printf("link up\n");
  std::ifstream file;
  if (scriptFile) file.open(scriptFile);
  std::istream& in = scriptFile ? static_cast<std::istream&>(file) : std::cin;
  Script script{mc};
  int status = 0;
  for (std::string line; std::getline(in, line);) {
    if (!script.Run(line)) status = 1;
    script.PrintArrivals();
    std::fflush(stdout);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the last arrivals come
  script.PrintArrivals();
  return status;
}
