#include "common/net/CDatagramSendBatch.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace orun {

struct CDatagramSendBatch::Storage {
  std::uint8_t bytes[kSlots][kSlotBytes];
  sockaddr_in to[kSlots];
  iovec vectors[kSlots];
  mmsghdr messages[kSlots];
};

CDatagramSendBatch::CDatagramSendBatch() : m_storage(std::make_unique<Storage>()) {}

CDatagramSendBatch::~CDatagramSendBatch() = default;

std::uint8_t* CDatagramSendBatch::Slot(int socketFd) {
  if (m_count > 0 && (socketFd != m_fd || m_count == kSlots)) Flush();
  m_fd = socketFd;
  return m_storage->bytes[m_count];
}

void CDatagramSendBatch::Commit(std::uint32_t length, const IpAddressRecord& to) {
  if (length == 0 || length > kSlotBytes || m_fd < 0) return;
  Storage& s = *m_storage;
  sockaddr_in& a = s.to[m_count];
  a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = to.addressNet;
  a.sin_port = to.portNet;
  s.vectors[m_count] = {s.bytes[m_count], length};
  msghdr& h = s.messages[m_count].msg_hdr;
  h = {};
  h.msg_name = &a;
  h.msg_namelen = sizeof a;
  h.msg_iov = &s.vectors[m_count];
  h.msg_iovlen = 1;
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
}

}  // namespace orun
