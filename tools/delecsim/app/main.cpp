// orun-delec-sim [--port BASE] [--channels N]: a Delec Oratis matrix on
// 127.0.0.1, a listener per channel at BASE + channel (BASE 0: a free run).
// It prints one line per connection change and per received frame:
//   listening 127.0.0.1 BASE N
//   connected CH / closed CH
//   rx CH seq S id ID lrc ok|bad payload HEX wire HEX
// and reads commands from standard input, one per line (hex bytes without 0x):
//   send CH ID [HEX...]          a frame with the channel's next sequence
//   seq CH S ID [HEX...]         a frame with sequence S
//   badlrc CH ID [HEX...]        a frame whose LRC is wrong
//   raw CH [HEX...]              bytes as they are
//   drop CH                      close the channel's connection
//   refuse CH                    close it and refuse further connections
//   quit
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "tools/delecsim/CMatrixSim.h"

namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char part[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(part, sizeof part, "%02X", b);
    text += part;
  }
  return text.empty() ? "-" : text;
}

std::vector<std::uint8_t> ReadHex(std::istringstream& in) {
  std::vector<std::uint8_t> bytes;
  std::string word;
  while (in >> word) bytes.push_back(static_cast<std::uint8_t>(std::strtoul(word.c_str(), nullptr, 16)));
  return bytes;
}

void Report(const orun::delecsim::CMatrixSim& sim, int channels, const std::atomic<bool>& done) {
  std::uint64_t seen = 0;
  std::size_t shown = 0;
  std::vector<bool> connected(static_cast<std::size_t>(channels), false);
  while (!done) {
    seen = sim.WaitChange(seen, 200);
    for (int ch = 0; ch < channels; ++ch) {
      const bool now = sim.IsConnected(ch);
      if (now == connected[static_cast<std::size_t>(ch)]) continue;
      connected[static_cast<std::size_t>(ch)] = now;
      std::printf("%s %d\n", now ? "connected" : "closed", ch);
    }
    const auto frames = sim.Frames();
    for (; shown < frames.size(); ++shown) {
      const auto& f = frames[shown];
      std::printf("rx %d seq %u id %02X lrc %s payload %s wire %s\n", f.channel, f.sequence, f.id,
                  f.lrcOk ? "ok" : "bad", Hex(f.payload).c_str(), Hex(f.wire).c_str());
    }
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned base = 6551;
  int channels = 1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) base = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--channels") && i + 1 < argc) channels = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: orun-delec-sim [--port BASE] [--channels N]\n");
      return 2;
    }
  }
  orun::delecsim::CMatrixSim sim;
  if (base > 65535 || !sim.Open(static_cast<std::uint16_t>(base), channels)) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u (+%d channels)\n", base, channels);
    return 1;
  }
  std::printf("listening 127.0.0.1 %u %d\n", sim.BasePort(), channels);
  std::fflush(stdout);
  std::atomic<bool> done{false};
  std::thread reporter(Report, std::cref(sim), channels, std::cref(done));
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    int ch = -1;
    in >> command >> ch;
    if (command == "quit") break;
    unsigned a = 0, b = 0;
    bool ok = true;
    if (command == "send") {
      in >> std::hex >> a;
      ok = sim.Send(ch, static_cast<std::uint8_t>(a), ReadHex(in));
    } else if (command == "seq") {
      in >> std::dec >> a >> std::hex >> b;
      ok = sim.SendWithSequence(ch, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), ReadHex(in));
    } else if (command == "badlrc") {
      in >> std::hex >> a;
      ok = sim.SendWithSequence(ch, 1, static_cast<std::uint8_t>(a), ReadHex(in), 0x5A);
    } else if (command == "raw") {
      ok = sim.SendRaw(ch, ReadHex(in));
    } else if (command == "drop") {
      sim.Drop(ch);
    } else if (command == "refuse") {
      sim.Refuse(ch);
    } else if (!command.empty()) {
      std::fprintf(stderr, "unknown command: %s\n", command.c_str());
    }
    if (!ok) std::fprintf(stderr, "channel %d: not connected\n", ch);
  }
  done = true;
  reporter.join();
  sim.Close();
  return 0;
}
