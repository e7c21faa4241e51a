#pragma once
// Datagrams gathered from many clients and sent with one sendmmsg per
// socket, so a mixer tick for a thousand listeners costs a few system calls
// rather than a thousand. The caller writes a datagram of at most
// kSlotBytes into Slot() and then Commit()s it with its destination. A slot
// for another socket than the one gathered so far, or a full batch, sends
// what was gathered first.
//
// The datagrams lie one after another in one arena, each from a cache line
// of its own, so a batch of a few hundred small datagrams spans as many
// lines as it has bytes (a slot of 2,048 bytes per datagram would spread
// them over 2 kB strides that share a few cache sets), and the kernel reads
// them in order.
//
// Nothing is retried: a datagram the socket refuses (no room: EAGAIN, or
// another error) is counted and dropped, as a real-time stream would rather
// lose a frame than send it late.
//
// Threads: one thread uses a batch; its storage is allocated once.
#include <cstdint>
#include <memory>

#include "common/net/CIpSocket2.h"

namespace orun {

struct DatagramSendCounts {
  std::uint64_t sent = 0;
  std::uint64_t wouldBlock = 0;  // dropped: the socket's send buffer was full
  std::uint64_t failed = 0;      // dropped: another error
  std::uint64_t calls = 0;       // sendmmsg calls
};

class CDatagramSendBatch {
 public:
  // A tick of a thousand listeners goes out in four calls; 256 small
  // datagrams (about 400 bytes each with their padding) stay within the
  // arena, larger ones fill it first.
  static constexpr int kSlots = 256;
  static constexpr std::uint32_t kSlotBytes = 2048;
  static constexpr std::uint32_t kArenaBytes = 128 * 1024;

  CDatagramSendBatch();
  ~CDatagramSendBatch();
  CDatagramSendBatch(const CDatagramSendBatch&) = delete;
  CDatagramSendBatch& operator=(const CDatagramSendBatch&) = delete;

  // The next slot's bytes for socketFd (kSlotBytes of room); sends what was
  // gathered for another socket, or a full batch, first.
  std::uint8_t* Slot(int socketFd);
  // Queues the slot's first length bytes (1..kSlotBytes) to `to`.
  void Commit(std::uint32_t length, const IpAddressRecord& to);
  // Sends everything gathered.
  void Flush();
  int Pending() const { return m_count; }
  const DatagramSendCounts& Counts() const { return m_counts; }
  void ResetCounts() { m_counts = {}; }

 private:
  struct Storage;
  std::unique_ptr<Storage> m_storage;
  int m_fd = -1;
  int m_count = 0;
  std::uint32_t m_used = 0;  // arena bytes taken by the gathered datagrams
  DatagramSendCounts m_counts;
};

}  // namespace orun
