// Helper of the system tests: a listener on a loopback port that prints when
// each peer arrives, so a test can check a client's schedule of tries.
//   port_watch tcp PORT MS   accepts and closes at once every connection
//   port_watch udp PORT MS   reads every datagram (nothing is answered)
// It prints "ready" once listening, then one line "try N at T ms" per
// connection or datagram (T from the first), and ends after MS ms.
// Exit code 0, or 2 for a usage error or a port it cannot take.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int Open(bool tcp, int port) {
  const int fd = socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  const int on = 1;
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || (tcp && listen(fd, 8) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "tcp") != 0 && std::strcmp(argv[1], "udp") != 0)) {
    std::fprintf(stderr, "usage: port_watch tcp|udp PORT MS\n");
    return 2;
  }
  const bool tcp = std::strcmp(argv[1], "tcp") == 0;
  const int port = std::atoi(argv[2]);
  const long long duration = std::atoll(argv[3]);
  if (port <= 0 || port > 65535 || duration <= 0) {
    std::fprintf(stderr, "port_watch: bad port or duration\n");
    return 2;
  }
  const int fd = Open(tcp, port);
  if (fd < 0) {
    std::fprintf(stderr, "port_watch: cannot take port %d: %s\n", port, std::strerror(errno));
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  const long long end = NowMs() + duration;
  long long first = -1;
  int tries = 0;
  for (long long now = NowMs(); now < end; now = NowMs()) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(end - now)) <= 0) continue;
    if (tcp) {
      const int peer = accept(fd, nullptr, nullptr);
      if (peer < 0) continue;
      close(peer);
    } else {
      char datagram[2048];
      if (recv(fd, datagram, sizeof datagram, 0) < 0) continue;
    }
    const long long at = NowMs();
    if (first < 0) first = at;
    std::printf("try %d at %lld ms\n", ++tries, at - first);
    std::fflush(stdout);
  }
  close(fd);
  return 0;
}
