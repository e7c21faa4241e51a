/*
 * Connects over TCP, introduces itself with an eight-byte identity and then leaves receiving to a
 * reader thread. That thread polls the socket together with a wake handle, cuts the byte stream
 * into frames, stores each one under the mutex and wakes whoever waits in WaitFor or WaitClosed.
 * Sends from the owner and the reader's keep-alives go through the same mutex, so one frame cannot
 * land inside another. Connect comes first; Close wakes and joins the reader before it gives up
 * the socket. Recorded frames stay readable afterwards.
 */
#include "tools/tally/CTallyDisplay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "common/base/LittleEndian.h"
#include "common/net/ApplicationIds.h"
#include "common/net/ControlFrame.h"
#include "common/net/ControlFrameReader.h"
#include "platform/Clock.h"
#include "platform/Ipv4Text.h"

namespace orun {

namespace {
constexpr std::uint16_t kCompatibilityRequest = 1;
// Carried in each keep-alive frame; when those are sent depends on kKeepAliveMs, not on this.
constexpr std::uint16_t kOwnReceiveTimeoutMs = 3500;
}  // namespace

CTallyDisplay::~CTallyDisplay() { Close(); }

// The identity goes out before the reader starts, so no keep-alive can precede it and the time of
// the last send is already set. If sending it fails, the socket stays open until Close or the
// destructor.
bool CTallyDisplay::Connect() {
  const std::uint32_t address = Ipv4FromText(m_options.host);
  if (address == kInvalidIpv4) return false;
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return false;
  const int on = 1;
  // Without this, TCP may hold a small frame back while earlier data is unacknowledged.
  setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = address;  // already network order
  peer.sin_port = htons(m_options.port);
  if (connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    close(m_fd);
    m_fd = -1;
    return false;
  }
  std::vector<std::uint8_t> identity(8);
  PutLe32(identity.data(), kApplicationIdTallyDisplay);
  PutLe32(identity.data() + 4, m_options.packedVersion);
  if (!Send(kCompatibilityRequest, 0, identity)) return false;
  m_reader = std::thread([this] { Read(); });
  return true;
}

bool CTallyDisplay::SendBytes(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a link closed by the
    // peer into an error return; otherwise SIGPIPE would by default end the process.
    const ssize_t n = send(m_fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  // Moves only after everything was sent, and so puts off the next keep-alive.
  m_lastSendMs = MonotonicMs();
  return true;
}

bool CTallyDisplay::Send(std::uint16_t id, std::uint16_t parameter, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> frame(FrameBytes(FrameForm::Framed, static_cast<std::uint32_t>(payload.size())));
  const std::size_t size = WriteFrame(FrameForm::Framed, MakeIdWord(id, parameter), payload.data(),
                                      static_cast<std::uint32_t>(payload.size()), frame.data(), frame.size());
  // The frame is built before locking, so the mutex is held just for the send.
  const std::lock_guard lock(m_mutex);
  return m_fd >= 0 && size > 0 && SendBytes(frame.data(), size);
}

// The reader must be gone before the descriptor is closed, or it could poll a number the system
// has already reused. A second call finds nothing to join or close. Never call this from onFrame:
// that runs on the reader thread, which cannot join itself.
void CTallyDisplay::Close() {
  m_stop.Signal();
  if (m_reader.joinable()) m_reader.join();
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

std::vector<TallyFrame> CTallyDisplay::Frames() const {
  const std::lock_guard lock(m_mutex);
  return m_frames;
}

// The condition runs with the mutex held, so it must look only at the frames passed in; calling
// Frames or Send from it would lock the same mutex twice. Frames that arrived earlier count, as it
// is tested before waiting.
bool CTallyDisplay::WaitFor(const std::function<bool(const std::vector<TallyFrame>&)>& done, int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(m_frames); });
}

bool CTallyDisplay::WaitClosed(int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_closed; });
}

bool CTallyDisplay::IsClosed() const {
  const std::lock_guard lock(m_mutex);
  return m_closed;
}

void CTallyDisplay::Read() {
  std::vector<std::uint8_t> held;
  std::uint8_t buffer[16384];
  for (;;) {
    int waitMs = -1;
    if (m_options.keepAlives) {
      const std::lock_guard lock(m_mutex);
      // With a last send at 10000, the keep-alive is due at 11250; at 10900 the poll waits 350 ms.
      // Once overdue, it waits 0 and the timeout branch sends at once.
      const std::uint64_t due = m_lastSendMs + kKeepAliveMs;
      const std::uint64_t now = MonotonicMs();
      waitMs = due > now ? static_cast<int>(due - now) : 0;
    }
    pollfd set[2] = {{m_fd, POLLIN, 0}, {m_stop.Handle(), POLLIN, 0}};
    const int ready = poll(set, 2, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    // Tested before the socket, so a stop wins over data still waiting there. m_closed stays
    // false, as it stands for a link ended by the server or broken.
    if (set[1].revents != 0) return;
    if (ready == 0) {
      std::uint8_t keepAlive[kFrameOverheadBytes];
      const std::size_t size = WriteKeepAliveFrame(kOwnReceiveTimeoutMs, keepAlive, sizeof keepAlive);
      const std::lock_guard lock(m_mutex);
      (void)SendBytes(keepAlive, size);
      continue;
    }
    // A failed poll is treated like a failed receive, and 0 bytes means the peer closed; both end
    // the reader.
    const ssize_t n = ready > 0 ? recv(m_fd, buffer, sizeof buffer, 0) : -1;
    if (n < 0 && errno == EINTR) continue;
    bool broken = n <= 0;
    if (!broken) held.insert(held.end(), buffer, buffer + n);
    std::size_t used = 0;
    // A receive may bring several frames or part of one. After two and a half frames, two are
    // recorded and the half stays in held for the next round.
    while (!broken) {
      const ReceivedFrame frame =
          ReadFrame(FrameForm::Framed, held.data() + used, held.size() - used, kReceiveBufferBytes);
      if (IsFrameError(frame.status)) broken = true;
      if (frame.status != FrameReadStatus::Complete) break;
      TallyFrame received{frame.id, frame.parameter, {frame.payload, frame.payload + frame.payloadBytes}};
      used += frame.frameBytes;
      {
        const std::lock_guard lock(m_mutex);
        m_frames.push_back(received);
      }
      m_changed.notify_all();
      // Called without the mutex, so the callback may use Send or Frames.
      if (m_options.onFrame) m_options.onFrame(received);
    }
    // Removed only after the loop, because each frame's payload points into held while it is being
    // copied.
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(used));
    if (broken) {
      {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
      }
      m_changed.notify_all();
      return;
    }
  }
}

}  // namespace orun
