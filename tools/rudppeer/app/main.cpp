// orun-rudp-peer [--port P] [--id N] [--service S] [--silent]: waits for a
// reliable-UDP link on 127.0.0.1, acknowledges what it receives and prints a
// line per datagram until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tools/rudppeer/CRudpPeer.h"

namespace {
// The signal handlers set this and the main loop polls it; volatile sig_atomic_t is a type that a
// handler may portably store to.
volatile std::sig_atomic_t g_stop = 0;
}

int main(int argc, char** argv) {
  unsigned port = 27415, id = 0, service = 1;
  bool silent = false;
  for (int i = 1; i < argc; ++i) {
    // The bound on i + 1 keeps the read inside argv: an option given last, without its value,
    // matches no branch and ends in the usage text and exit code 2.
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) port = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--id") && i + 1 < argc) id = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--service") && i + 1 < argc) service = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--silent")) silent = true;
    else {
      std::fprintf(stderr, "usage: orun-rudp-peer [--port P] [--id N] [--service S] [--silent]\n");
      return 2;
    }
  }
  std::signal(SIGINT, [](int) { g_stop = 1; });
  std::signal(SIGTERM, [](int) { g_stop = 1; });
  orun::rudppeer::CRudpPeer peer;
  // Set before Open, so a silent peer is silent from its first datagram on.
  peer.SetAnswering(!silent);
  if (!peer.Open(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(service))) {
    std::fprintf(stderr, "cannot bind 127.0.0.1:%u\n", port);
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", peer.Port());
  std::fflush(stdout);
  // Number of log entries already printed. Each pass copies the log and prints from here on: with
  // shown at 3 and five entries, it prints entries 3 and 4.
  std::size_t shown = 0;
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto log = peer.Log();
    for (; shown < log.size(); ++shown) {
      const auto& m = log[shown];
      std::printf("%llu flags 0x%02x seq 0x%04x ack 0x%04x window %u payload %zu\n",
                  static_cast<unsigned long long>(m.at_ms), m.flags, m.seqno, m.ackno, m.window, m.payload.size());
    }
    std::fflush(stdout);
  }
  return 0;
}
