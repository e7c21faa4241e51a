// Helper of the system tests: a TCP relay on loopback that a test can cut
// and heal, standing for the network between two servers.
//   tcp_relay LISTEN_PORT TARGET_PORT
// Every connection to 127.0.0.1:LISTEN_PORT is joined to a new one to
// 127.0.0.1:TARGET_PORT and bytes pass both ways. Commands on standard
// input, one a line: "cut" closes every joined pair and stops listening,
// keeping the port (new connections are refused), "heal" listens again, "cut-after N" cuts as
// soon as N more bytes have passed from the connecting side (a transfer
// cut at a known point). It prints "ready" once listening, "linked" for
// each pair joined, "cut" and "healed" once done, and ends at the end of
// its input. Exit code 0, or 2 for a usage error or
// a port it cannot take.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A socket on the port that does not listen: connections to it are
// refused, and while it is there no other socket of the machine (an
// outgoing connection's local port among them) takes the port.
int Bound(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int on = 1;
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Bound beside the listener it stands in for, before that one closes.
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  const sockaddr_in address = Loopback(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Listens on fd, or closes it; fd or -1.
int ListenOn(int fd) {
  if (fd < 0 || listen(fd, 8) == 0) return fd;
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

int Listen(int port) { return ListenOn(Bound(port)); }

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = Loopback(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Pair {
  int a;
  int b;
};

// Moves what one side has to the other; false when either side is done.
// passed: the bytes moved are added.
bool Pass(int from, int to, long long& passed) {
  char buffer[65536];
  const ssize_t got = read(from, buffer, sizeof buffer);
  if (got <= 0) return false;
  passed += got;
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t n = send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tcp_relay LISTEN_PORT TARGET_PORT\n");
    return 2;
  }
  const int listenPort = std::atoi(argv[1]);
  const int targetPort = std::atoi(argv[2]);
  int listener = Listen(listenPort);
  if (listener < 0) {
    std::fprintf(stderr, "tcp_relay: cannot listen on %d\n", listenPort);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("ready\n");
  std::vector<Pair> pairs;
  int holder = -1;  // the port kept while the link is cut
  std::string line;
  long long cutAfter = -1;  // bytes still to pass before the armed cut; -1: none armed
  const auto cut = [&] {
    for (const Pair& pair : pairs) {
      close(pair.a);
      close(pair.b);
    }
    pairs.clear();
    if (listener >= 0) {
      holder = Bound(listenPort);
      close(listener);
    }
    listener = -1;
    cutAfter = -1;
    std::printf("cut\n");
  };
  for (;;) {
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}, {listener, POLLIN, 0}};
    for (const Pair& pair : pairs) {
      fds.push_back({pair.a, POLLIN, 0});
      fds.push_back({pair.b, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) {
      char c = 0;
      if (read(STDIN_FILENO, &c, 1) <= 0) break;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line == "cut") {
        cut();
      } else if (line.rfind("cut-after ", 0) == 0) {
        cutAfter = std::atoll(line.c_str() + 10);
      } else if (line == "heal" && listener < 0) {
        listener = ListenOn(holder);
        holder = -1;
        // Without a holder (it could not be bound) another socket may have
        // the port for a moment.
        int error = errno;
        for (int tries = 0; listener < 0 && tries < 50; ++tries) {
          listener = Listen(listenPort);
          if (listener < 0) {
            error = errno;
            usleep(100000);
          }
        }
        if (listener >= 0) std::printf("healed\n");
        else std::printf("heal failed: %s\n", std::strerror(error));
      }
      line.clear();
      continue;  // the pairs polled may be gone
    }
    if (listener >= 0 && fds[1].revents != 0) {
      const int a = accept(listener, nullptr, nullptr);
      if (a >= 0) {
        const int b = Connect(targetPort);
        if (b < 0) close(a);
        else {
          pairs.push_back({a, b});
          std::printf("linked\n");
        }
      }
    }
    std::vector<Pair> kept;
    long long forward = 0;
    long long back = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const pollfd& a = fds[2 + 2 * i];
      const pollfd& b = fds[3 + 2 * i];
      bool open = true;
      if (a.revents != 0) open = Pass(pairs[i].a, pairs[i].b, forward);
      if (open && b.revents != 0) open = Pass(pairs[i].b, pairs[i].a, back);
      if (open) kept.push_back(pairs[i]);
      else {
        close(pairs[i].a);
        close(pairs[i].b);
      }
    }
    pairs = kept;
    if (cutAfter >= 0) {
      cutAfter -= forward;
      if (cutAfter <= 0) cut();
    }
  }
  return 0;
}
