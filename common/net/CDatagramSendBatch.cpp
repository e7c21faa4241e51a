#include "common/net/CDatagramSendBatch.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace orun {

namespace {

constexpr std::uint32_t kLineBytes = 64;
static_assert(CDatagramSendBatch::kArenaBytes >= CDatagramSendBatch::kSlotBytes);

}  // namespace

struct CDatagramSendBatch::Storage {
  alignas(kLineBytes) std::uint8_t arena[kArenaBytes];
  sockaddr_in to[kSlots];
  iovec vectors[kSlots];
  mmsghdr messages[kSlots];

  // Each message points at its own address and vector for good; a commit
  // fills in only those two.
  Storage() {
    for (int i = 0; i < kSlots; ++i) {
      to[i] = {};
      to[i].sin_family = AF_INET;
      msghdr& h = messages[i].msg_hdr;
      h = {};
      h.msg_name = &to[i];
      h.msg_namelen = sizeof to[i];
      h.msg_iov = &vectors[i];
      h.msg_iovlen = 1;
    }
  }
};

CDatagramSendBatch::CDatagramSendBatch() : m_storage(std::make_unique<Storage>()) {}

CDatagramSendBatch::~CDatagramSendBatch() = default;

std::uint8_t* CDatagramSendBatch::Slot(int socketFd) {
  if (m_count > 0 && (socketFd != m_fd || m_count == kSlots || m_used + kSlotBytes > kArenaBytes)) Flush();
  m_fd = socketFd;
  return m_storage->arena + m_used;
}

void CDatagramSendBatch::Commit(std::uint32_t length, const IpAddressRecord& to) {
  if (length == 0 || length > kSlotBytes || m_fd < 0) return;
  Storage& s = *m_storage;
  s.to[m_count].sin_addr.s_addr = to.addressNet;
  s.to[m_count].sin_port = to.portNet;
  s.vectors[m_count] = {s.arena + m_used, length};
  m_used += (length + kLineBytes - 1) & ~(kLineBytes - 1);
  ++m_count;
}

void CDatagramSendBatch::Flush() {
  int done = 0;
  while (done < m_count) {
    int n;
    do {
      n = sendmmsg(m_fd, m_storage->messages + done, static_cast<unsigned>(m_count - done), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    ++m_counts.calls;
    if (n > 0) {
      m_counts.sent += static_cast<std::uint64_t>(n);
      done += n;
      continue;
    }
    // The datagram at `done` was refused: a full buffer drops what is left
    // (it will not have room a microsecond later); another error only that one.
    if (n < 0 && (errno == EAGAIN || errno == ENOBUFS)) {
      m_counts.wouldBlock += static_cast<std::uint64_t>(m_count - done);
      break;
    }
    ++m_counts.failed;
    ++done;
  }
  m_count = 0;
  m_used = 0;
}

}  // namespace orun
