// orun-trunk-master [--port P] [--text FILE] [SCRIPT]: a Trunk Master
// simulator on 127.0.0.1. It waits for a matrix's link and runs the script
// (a file, or standard input), one command a line:
//   send HEX...          send a message (id byte first)
//   expect HEX...        wait up to 20 s for the next message starting so
//   challenge HEX...     send a challenge with these bytes, wait for the
//                        answer and check it with the text of --text (the
//                        matrix's talking bitmap and name as set below)
//   talking HEX4 / name TEXT4   what the check assumes of the matrix
//   crc N                print the checksum of N blank alpha records
//   pause MS             wait
//   silent / answer      stop answering the link (as if the Trunk Master
//                        died) / answer it again
// Every message from the matrix is printed with its name as it arrives;
// lines starting with '#' are comments. Exit status 1 when an expectation fails.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/trunkmaster/CTrunkMaster.h"

using orun::trunkmaster::Bytes;
using orun::trunkmaster::CTrunkMaster;
using orun::trunkmaster::ParseHex;
using orun::trunkmaster::ToHex;

namespace {

struct Script {
  CTrunkMaster& tm;
  std::string text;
  std::array<std::uint8_t, 4> talking{};
  std::array<std::uint8_t, 4> name{{' ', ' ', ' ', ' '}};
  std::size_t next = 0;  // first message not yet matched by expect

  bool Expect(const Bytes& prefix, Bytes* found) {
    std::size_t at = 0;
    const auto m = tm.WaitFor(prefix, next, 20000, &at);
    if (!m) return false;
    next = at + 1;
    if (found) *found = *m;
    return true;
  }

  bool Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string rest;
    std::getline(in, rest);
    if (command.empty() || command[0] == '#') return true;
    if (command == "pause") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
      return true;
    }
    if (command == "silent" || command == "answer") {
      tm.SetAnswering(command == "answer");
      std::printf("%s\n", command == "answer" ? "answering" : "silent");
      return true;
    }
    if (command == "crc") {
      std::printf("crc of %d blank records: 0x%04X\n", std::atoi(rest.c_str()), CTrunkMaster::BlankBlockCrc(std::atoi(rest.c_str())));
      return true;
    }
    if (command == "name") {
      const std::string n = rest.substr(rest.find_first_not_of(' ') == std::string::npos ? 0 : rest.find_first_not_of(' '));
      for (std::size_t i = 0; i < 4; ++i) name[i] = i < n.size() ? static_cast<std::uint8_t>(n[i]) : ' ';
      return true;
    }
    const auto bytes = ParseHex(rest);
    if (!bytes) {
      std::printf("bad hex: %s\n", line.c_str());
      return false;
    }
    if (command == "talking" && bytes->size() == 4) {
      std::copy(bytes->begin(), bytes->end(), talking.begin());
      return true;
    }
    if (command == "send") {
      const bool sent = tm.Send(*bytes);
      std::printf("sent %s%s\n", ToHex(*bytes).c_str(), sent ? "" : " (link not up)");
      return sent;
    }
    if (command == "expect") {
      const bool found = Expect(*bytes, nullptr);
      std::printf("expect %s: %s\n", ToHex(*bytes).c_str(), found ? "seen" : "NOT SEEN");
      return found;
    }
    if (command == "challenge") {
      Bytes message{30, 1, static_cast<std::uint8_t>(bytes->size())};
      message.insert(message.end(), bytes->begin(), bytes->end());
      if (!tm.Send(message)) return false;
      std::printf("sent challenge %s\n", ToHex(message).c_str());
      Bytes answer;
      if (!Expect({25}, &answer)) {
        std::printf("challenge: NO ANSWER\n");
        return false;
      }
      const bool good = CTrunkMaster::VerifyChallengeAnswer(answer, *bytes, talking, name, text);
      std::printf("challenge answer %s\n", good ? "verified" : "WRONG");
      return good;
    }
    std::printf("unknown command: %s\n", line.c_str());
    return false;
  }
};

std::atomic<bool> g_done{false};

void PrintArrivals(const CTrunkMaster& tm) {
  std::size_t shown = 0;
  while (!g_done) {
    const auto all = tm.Received();
    for (; shown < all.size(); ++shown) {
      const Bytes& m = all[shown];
      std::printf("<- %-32s %s\n", CTrunkMaster::MessageName(m.empty() ? 0 : m[0]), ToHex(m).c_str());
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned port = 27415;
  const char* textFile = nullptr;
  const char* scriptFile = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) port = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--text") && i + 1 < argc) textFile = argv[++i];
    else if (argv[i][0] != '-') scriptFile = argv[i];
    else {
      std::fprintf(stderr, "usage: orun-trunk-master [--port P] [--text FILE] [SCRIPT]\n");
      return 2;
    }
  }
  CTrunkMaster tm;
  if (!tm.Open(static_cast<std::uint16_t>(port))) {
    std::fprintf(stderr, "cannot bind 127.0.0.1:%u\n", port);
    return 1;
  }
  Script script{tm, {}};
  if (textFile) {
    std::ifstream in(textFile);
    std::getline(in, script.text);
  }
  std::printf("listening on 127.0.0.1:%u\n", tm.Port());
  std::fflush(stdout);
  std::thread printer(PrintArrivals, std::cref(tm));
  while (!tm.IsUp()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::printf("link up\n");
  std::ifstream file;
  if (scriptFile) file.open(scriptFile);
  std::istream& in = scriptFile ? static_cast<std::istream&>(file) : std::cin;
  int status = 0;
  for (std::string line; std::getline(in, line);) {
    if (!script.Run(line)) status = 1;
    std::fflush(stdout);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the last arrivals print
  g_done = true;
  printer.join();
  return status;
}
