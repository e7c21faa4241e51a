#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <random>
#include <set>
#include <stdexcept>

namespace orun::test {
namespace {

constexpr int kLowest = 20000;
constexpr int kHighest = 32767;

bool CanBind(int type, std::uint16_t port) {
  const int fd = socket(AF_INET, type, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port);
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// A port free for TCP and UDP whose neighbour at offset (0: none) is free for UDP.
std::uint16_t PickPort(int offset) {
  static std::mutex mutex;
  static std::set<std::uint16_t> given;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard lock(mutex);
  std::uniform_int_distribution<int> range(kLowest, kHighest);
  for (int tries = 0; tries < 10000; ++tries) {
    const auto port = static_cast<std::uint16_t>(range(random));
    const int other = port + offset;
    if (given.count(port) != 0 || given.count(static_cast<std::uint16_t>(other)) != 0 || other > kHighest) continue;
    if (!CanBind(SOCK_STREAM, port) || !CanBind(SOCK_DGRAM, port)) continue;
    if (offset != 0 && !CanBind(SOCK_DGRAM, static_cast<std::uint16_t>(other))) continue;
    given.insert(port);
    given.insert(static_cast<std::uint16_t>(other));
    return port;
  }
  throw std::runtime_error("no free port in 20000-32767");
}

}  // namespace

std::uint16_t FreeTcpPort() { return PickPort(0); }
std::uint16_t FreeUdpPort() { return PickPort(0); }
std::uint16_t FreeUdpPortAnd(int offset) { return PickPort(offset); }

std::string QuietCrossbarPortLines() {
  return "IP_PORT_FOR_PRIMARY_SERVER_SIP = 0\nIP_PORT_FOR_LUMICAST_RTSP = " + std::to_string(FreeTcpPort()) +
         "\nIP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP = " + std::to_string(FreeTcpPort()) + "\n";
}

}  // namespace orun::test
