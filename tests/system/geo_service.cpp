// Helper of the system tests: a geo-mapping service on a loopback port.
//   geo_service PORT COUNT MS
// It prints "ready" once listening, then each request line it receives
// (without its CR LF), answering each with "OK" and closing its connection,
// and ends after COUNT lines (exit code 0) or MS ms (exit code 1).
// Exit code 2 for a usage error or a port it cannot take.
#include <cstdio>
#include <cstdlib>

#include "server/links/tests/GeoServicePeer.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int port = std::atoi(argv[1]);
  const int count = std::atoi(argv[2]);
  const int ms = std::atoi(argv[3]);
  orun::test::CGeoServicePeer service(static_cast<std::uint16_t>(port));
  if (port <= 0 || service.Port() != port) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  for (int i = 0; i < count; ++i) {
    const std::string line = service.Next("OK\r\n", ms);
    if (line.empty()) return 1;
    std::printf("%s\n", line.substr(0, line.size() - 2).c_str());
    std::fflush(stdout);
  }
  return 0;
}
