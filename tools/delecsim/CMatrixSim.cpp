/*
 * Runs the matrix end of the panel link over loopback TCP. Open binds the listeners and starts one
 * thread in Run, which polls the sockets and hands ready ones to Accept or Read; Read buffers
 * bytes and Parse cuts them into recorded frames. Senders go the other way through Encode and
 * SendRaw on the caller's thread. Channels, frames and the change counter are shared under
 * m_mutex, and each change passes through Changed, which wakes the Wait methods. A byte in the
 * wake pipe makes the blocked poll return, so that Run sees a stop, a drop or a refusal.
 */
#include "tools/delecsim/CMatrixSim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace orun::delecsim {

namespace {

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

int ListenOn(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Allows the same port to be bound again while old connections linger in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Tells which port the kernel picked after a bind to port 0.
std::uint16_t BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

}  // namespace

// A std::thread still joinable at destruction would end the process, so Close has to join it
// first.
CMatrixSim::~CMatrixSim() { Close(); }

// Builds the unescaped bytes first, then escapes them behind the start byte. Sequence 1, id 0x10
// and no payload give LRC C0^10 = D0 and the wire bytes FF 06 01 D0 C0 10.
std::vector<std::uint8_t> CMatrixSim::Encode(std::uint8_t sequence, std::uint8_t id,
                                             const std::vector<std::uint8_t>& payload, std::uint8_t lrcXor) {
  std::vector<std::uint8_t> plain{sequence, 0, 0xC0, id};
  plain.insert(plain.end(), payload.begin(), payload.end());
  std::uint8_t lrc = 0;
  // The LRC starts at index 2, so the sequence byte is not covered by it.
  for (std::size_t i = 2; i < plain.size(); ++i) lrc ^= plain[i];
  plain[1] = static_cast<std::uint8_t>(lrc ^ lrcXor);
  std::vector<std::uint8_t> wire{0xFF, 0};
  for (std::uint8_t b : plain) {
    if (b >= 0xFE) {
      wire.push_back(0xFE);
      wire.push_back(static_cast<std::uint8_t>(b - 0xFE));  // FF -> FE 01, FE -> FE 00
    } else {
      wire.push_back(b);
    }
  }
  // The length counts the whole frame after escaping, start and length bytes included, so it can
  // only be filled in last.
  wire[1] = static_cast<std::uint8_t>(wire.size());
  return wire;
}

bool CMatrixSim::Open(std::uint16_t basePort, int channels) {
  Close();
  if (channels < 1 || channels > 64 || ::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Built aside and moved into m_channels only when all ports are bound, so a failed Open leaves
  // no channels behind.
  std::vector<Channel> opened(static_cast<std::size_t>(channels));
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::uint16_t base = basePort;
    if (base == 0) {
      // The probe yields only a starting port; the ones after it may be taken, hence the retries.
      // With 40000 and three channels, 40000 to 40002 must all bind.
      const int probe = ListenOn(0);
      if (probe < 0) break;
      base = BoundPort(probe);
      ::close(probe);
      if (base + channels > 65535) continue;
    }
    int ok = 0;
    for (; ok < channels; ++ok) {
      opened[static_cast<std::size_t>(ok)].listener = ListenOn(static_cast<std::uint16_t>(base + ok));
      if (opened[static_cast<std::size_t>(ok)].listener < 0) break;
    }
    if (ok == channels) {
      m_basePort = base;
      {
        std::lock_guard lock(m_mutex);
        m_channels = std::move(opened);
      }
      m_stop = false;
      m_thread = std::thread(&CMatrixSim::Run, this);
      return true;
    }
    // The entry at index ok failed and holds no descriptor, so only those before it are closed.
    for (int i = 0; i < ok; ++i) ::close(opened[static_cast<std::size_t>(i)].listener);
    // A port given by the caller is tried once.
    if (basePort != 0) break;
  }
  return false;
}

void CMatrixSim::Close() {
  if (m_thread.joinable()) {
    m_stop = true;
    const char byte = 1;
    (void)!::write(m_wakePipe[1], &byte, 1);
    // Joined before m_mutex is taken: the thread locks it in its loop, and holding it here would
    // deadlock.
    m_thread.join();
  }
  std::lock_guard lock(m_mutex);
  for (Channel& channel : m_channels) {
    CloseConnection(channel);
    if (channel.listener >= 0) ::close(channel.listener);
  }
  m_channels.clear();
  for (int& fd : m_wakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void CMatrixSim::Changed() {
  ++m_generation;
  m_changed.notify_all();
}

// Returns the current count, which still equals `seen` after a timeout.
std::uint64_t CMatrixSim::WaitChange(std::uint64_t seen, int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_generation != seen; });
  return m_generation;
}

void CMatrixSim::CloseConnection(Channel& channel) {
  if (channel.connection < 0) return;
  ::close(channel.connection);
  channel.connection = -1;
  // Half a frame from the old connection must not be joined to the first bytes of the next one.
  channel.pending.clear();
  Changed();
}

void CMatrixSim::Run() {
  std::vector<pollfd> fds;
  while (!m_stop) {
    fds.clear();
    fds.push_back({m_wakePipe[0], POLLIN, 0});
    {
      // The poll list is rebuilt on each round under the lock, but poll itself runs without it, so
      // other threads can send and query meanwhile.
      std::lock_guard lock(m_mutex);
      for (Channel& channel : m_channels) {
        if (channel.refused && channel.listener >= 0) {
          ::close(channel.listener);
          channel.listener = -1;
          Changed();
        }
        fds.push_back({channel.listener, POLLIN, 0});
        fds.push_back({channel.connection, POLLIN, 0});  // -1 is skipped by poll
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (fds[0].revents) {
      char drain[64];
      // The pipe is non-blocking, so reading ends once it is empty.
      while (::read(m_wakePipe[0], drain, sizeof drain) > 0) {
      }
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // Slot 0 is the pipe, then each channel has a listener and a connection slot: i = 4 gives
      // channel 1, connection.
      const int channel = static_cast<int>((i - 1) / 2);
      if ((i - 1) % 2 == 0)
        Accept(channel);
      else
        Read(channel);
    }
  }
}

void CMatrixSim::Accept(int index) {
  std::lock_guard lock(m_mutex);
  Channel& channel = m_channels[static_cast<std::size_t>(index)];
  const int fd = ::accept4(channel.listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  CloseConnection(channel);  // one connection per channel: the newest wins
  channel.connection = fd;
  // The first Send on a new connection therefore carries sequence 1.
  channel.sequence = 0;
  ++channel.accepted;
  Changed();
}

void CMatrixSim::Read(int index) {
  std::lock_guard lock(m_mutex);
  Channel& channel = m_channels[static_cast<std::size_t>(index)];
  if (channel.connection < 0) return;
  std::uint8_t buffer[512];
  // The connection may have been replaced since poll reported it, so the read must not block;
  // EAGAIN just leads back to poll.
  const ssize_t got = ::recv(channel.connection, buffer, sizeof buffer, MSG_DONTWAIT);
  if (got <= 0) {
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) CloseConnection(channel);
    return;
  }
  channel.pending.insert(channel.pending.end(), buffer, buffer + got);
  Parse(index);
}

// Runs with m_mutex held by Read. One read may complete several frames or none, so it loops until
// the rest is too short.
void CMatrixSim::Parse(int index) {
  Channel& channel = m_channels[static_cast<std::size_t>(index)];
  std::vector<std::uint8_t>& bytes = channel.pending;
  for (;;) {
    const auto start = std::find(bytes.begin(), bytes.end(), 0xFF);
    bytes.erase(bytes.begin(), start);
    if (bytes.size() < 2 || bytes.size() < bytes[1]) return;
    // At least two bytes are consumed even for a length of 0 or 1, otherwise the loop would never
    // advance.
    const std::size_t length = std::max<std::size_t>(bytes[1], 2);
    ReceivedFrame frame;
    frame.atMs = NowMs();
    frame.channel = index;
    frame.wire.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    std::vector<std::uint8_t> plain;
    for (std::size_t i = 2; i < frame.wire.size(); ++i) {
      // Undoes the escape modulo 256: FE 01 gives FF, FE 00 gives FE.
      if (frame.wire[i] == 0xFE && i + 1 < frame.wire.size())
        plain.push_back(static_cast<std::uint8_t>(frame.wire[++i] - 2));
      else
        plain.push_back(frame.wire[i]);
    }
    // Shorter frames are still recorded, with their wire bytes and lrcOk false.
    if (plain.size() >= 4) {
      std::uint8_t lrc = 0;
      for (std::size_t i = 2; i < plain.size(); ++i) lrc ^= plain[i];
      frame.sequence = plain[0];
      frame.lrcOk = lrc == plain[1];
      frame.id = plain[3];
      frame.payload.assign(plain.begin() + 4, plain.end());
    }
    m_frames.push_back(std::move(frame));
    Changed();
  }
}

bool CMatrixSim::IsConnected(int channel) const {
  std::lock_guard lock(m_mutex);
  return channel >= 0 && channel < static_cast<int>(m_channels.size()) &&
         m_channels[static_cast<std::size_t>(channel)].connection >= 0;
}

int CMatrixSim::AcceptedCount(int channel) const {
  std::lock_guard lock(m_mutex);
  return channel >= 0 && channel < static_cast<int>(m_channels.size())
             ? m_channels[static_cast<std::size_t>(channel)].accepted
             : 0;
}

std::vector<ReceivedFrame> CMatrixSim::Frames() const {
  std::lock_guard lock(m_mutex);
  return m_frames;
}

std::size_t CMatrixSim::FrameCount() const {
  std::lock_guard lock(m_mutex);
  return m_frames.size();
}

// Frames already recorded count too, so a caller can take FrameCount before triggering something
// and pass it as `from` without missing a quick answer.
int CMatrixSim::WaitForFrame(int channel, int id, std::size_t from, int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  int found = -1;
  m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (std::size_t i = from; i < m_frames.size(); ++i) {
      if (m_frames[i].channel == channel && (id < 0 || m_frames[i].id == id)) {
        found = static_cast<int>(i);
        return true;
      }
    }
    return false;
  });
  return found;
}

// An unknown channel satisfies neither state and returns false after the full timeout.
bool CMatrixSim::WaitConnected(int channel, bool connected, int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return channel >= 0 && channel < static_cast<int>(m_channels.size()) &&
           (m_channels[static_cast<std::size_t>(channel)].connection >= 0) == connected;
  });
}

bool CMatrixSim::Send(int channel, std::uint8_t id, const std::vector<std::uint8_t>& payload) {
  std::uint8_t sequence;
  {
    std::lock_guard lock(m_mutex);
    if (channel < 0 || channel >= static_cast<int>(m_channels.size())) return false;
    std::uint8_t& last = m_channels[static_cast<std::size_t>(channel)].sequence;
    // Runs 199, 200, 0, 1.
    last = last >= 200 ? 0 : static_cast<std::uint8_t>(last + 1);
    sequence = last;
  }
  // SendRaw locks m_mutex itself, so the lock above must be released by now.
  return SendRaw(channel, Encode(sequence, id, payload));
}

bool CMatrixSim::SendWithSequence(int channel, std::uint8_t sequence, std::uint8_t id,
                                  const std::vector<std::uint8_t>& payload, std::uint8_t lrcXor) {
  return SendRaw(channel, Encode(sequence, id, payload, lrcXor));
}

bool CMatrixSim::SendRaw(int channel, const std::vector<std::uint8_t>& bytes) {
  // Held for the whole write, so frames from two threads cannot mix and the descriptor cannot be
  // closed midway.
  std::lock_guard lock(m_mutex);
  if (channel < 0 || channel >= static_cast<int>(m_channels.size())) return false;
  const int fd = m_channels[static_cast<std::size_t>(channel)].connection;
  std::size_t sent = 0;
  while (fd >= 0 && sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE; partial
    // sends continue from `sent`.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return fd >= 0;
}

void CMatrixSim::Refuse(int channel) {
  // Comes before the lock because Drop takes the same mutex.
  Drop(channel);
  std::unique_lock lock(m_mutex);
  if (channel < 0 || channel >= static_cast<int>(m_channels.size())) return;
  Channel& entry = m_channels[static_cast<std::size_t>(channel)];
  entry.refused = true;
  const char byte = 1;
  (void)!::write(m_wakePipe[1], &byte, 1);
  // Waiting releases m_mutex, which Run needs to close the listener; on return within the time
  // limit, new connections are already refused.
  m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return entry.listener < 0; });
}

void CMatrixSim::Drop(int channel) {
  std::lock_guard lock(m_mutex);
  if (channel >= 0 && channel < static_cast<int>(m_channels.size()))
    CloseConnection(m_channels[static_cast<std::size_t>(channel)]);
  // Wakes poll so that it stops watching the closed descriptor.
  const char byte = 1;
  (void)!::write(m_wakePipe[1], &byte, 1);
}

}  // namespace orun::delecsim
