#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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

// Ports handed out host-wide: a file per port holding the pid of the
// process it was given to, read and written only under the folder's lock
// file. A port whose process has ended is free again. Without the folder
// (another user's, a read-only /tmp) the picks are only checked by binding.
class CHostPortReservations {
 public:
  CHostPortReservations() {
    (void)mkdir(kFolder, 0777);
    (void)chmod(kFolder, 01777);  // every user's tests share it
    m_lock = open((std::string(kFolder) + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_lock >= 0) (void)fchmod(m_lock, 0666);
    if (m_lock >= 0 && flock(m_lock, LOCK_EX) != 0) {
      close(m_lock);
      m_lock = -1;
    }
  }
  ~CHostPortReservations() {
    if (m_lock >= 0) close(m_lock);  // releases the lock
  }
  CHostPortReservations(const CHostPortReservations&) = delete;
  CHostPortReservations& operator=(const CHostPortReservations&) = delete;

  bool IsTaken(int port) const {
    if (m_lock < 0) return false;
    long owner = 0;
    std::ifstream(PathOf(port)) >> owner;
    return owner > 0 && (kill(static_cast<pid_t>(owner), 0) == 0 || errno == EPERM);
  }
  void Take(int port) const {
    if (m_lock < 0) return;
    const std::string path = PathOf(port);
    if (std::FILE* file = std::fopen(path.c_str(), "w")) {
      std::fprintf(file, "%ld\n", static_cast<long>(getpid()));
      std::fclose(file);
      (void)chmod(path.c_str(), 0666);
    }
  }

 private:
  static constexpr const char* kFolder = "/tmp/orun-test-ports";
  static std::string PathOf(int port) { return std::string(kFolder) + "/" + std::to_string(port); }

  int m_lock = -1;
};

// A port free for TCP and UDP whose neighbour at offset (0: none) is free for UDP.
std::uint16_t PickPort(int offset) {
  static std::mutex mutex;
  static std::set<std::uint16_t> given;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard lock(mutex);
  const CHostPortReservations reservations;
  std::uniform_int_distribution<int> range(kLowest, kHighest);
  for (int tries = 0; tries < 10000; ++tries) {
    const auto port = static_cast<std::uint16_t>(range(random));
    const int other = port + offset;
    if (given.count(port) != 0 || given.count(static_cast<std::uint16_t>(other)) != 0 || other > kHighest) continue;
    if (reservations.IsTaken(port) || (offset != 0 && reservations.IsTaken(other))) continue;
    if (!CanBind(SOCK_STREAM, port) || !CanBind(SOCK_DGRAM, port)) continue;
    if (offset != 0 && !CanBind(SOCK_DGRAM, static_cast<std::uint16_t>(other))) continue;
    given.insert(port);
    given.insert(static_cast<std::uint16_t>(other));
    reservations.Take(port);
    if (offset != 0) reservations.Take(other);
    return port;
  }
  throw std::runtime_error("no free port in 20000-32767");
}

}  // namespace

std::uint16_t FreeTcpPort() { return PickPort(0); }
std::uint16_t FreeUdpPort() { return PickPort(0); }
std::uint16_t FreeUdpPortAnd(int offset) { return PickPort(offset); }

bool UdpPortBound(std::uint16_t port) {
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      // "  sl  local_address rem_address ...": the local address is the second field.
      std::istringstream fields(line);
      std::string slot, local;
      fields >> slot >> local;
      if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0) return true;
    }
  }
  return false;
}

std::string QuietCrossbarPortLines() {
  return "IP_PORT_FOR_PRIMARY_SERVER_SIP = 0\nIP_PORT_FOR_LUMICAST_RTSP = " + std::to_string(FreeTcpPort()) +
         "\nIP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP = " + std::to_string(FreeTcpPort()) + "\n";
}

}  // namespace orun::test
