// Stands for the program that starts a hidden Deskset panel: binds the
// datagram socket Deskset's inter-process messages go to and prints each
// one ("<first> <second>") as it arrives, until count messages came or the
// seconds ran out (exit 1).
//   ipc_listen <socket path> <count> <seconds>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ipc_listen <socket path> <count> <seconds>\n");
    return 2;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof address.sun_path) return 2;
  std::strcpy(address.sun_path, argv[1]);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  unlink(argv[1]);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::perror("ipc_listen: bind");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  int left = std::atoi(argv[2]);
  const int timeoutMs = std::atoi(argv[3]) * 1000;
  while (left > 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return 1;
    std::uint8_t bytes[16];
    const ssize_t n = recv(fd, bytes, sizeof bytes, 0);
    if (n != 8) continue;
    std::uint32_t first = 0, second = 0;
    for (int i = 3; i >= 0; --i) {
      first = first << 8 | bytes[i];
      second = second << 8 | bytes[4 + i];
    }
    std::printf("%u %u\n", first, second);
    std::fflush(stdout);
    --left;
  }
  return 0;
}
