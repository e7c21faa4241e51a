#include "common/net/CPacketRingBuffer.h"

#include <cstring>

#include "common/log/Trace.h"

namespace orun {
namespace {
constexpr std::size_t kMaxName = 59;
// Writes at or above the maximum fill are still taken this many times in a
// row before they are dropped, so a short burst does not lose audio.
constexpr std::uint16_t kOverMaximumTolerance = 25;
// Even an empty ring has a buffer (so its pointer is never null while usable).
std::size_t BufferBytes(std::uint32_t bytes) { return bytes ? bytes : 1; }
}  // namespace

CPacketRingBuffer::CPacketRingBuffer(std::uint32_t blocks, std::uint16_t blockSize, const char* name)
    : m_blockSize(blockSize) {
  SetName(name);
  Allocate(blocks * blockSize);
}

CPacketRingBuffer::CPacketRingBuffer(std::uint32_t bytes, const char* name) {
  SetName(name);
  Allocate(bytes);
}

CPacketRingBuffer::~CPacketRingBuffer() { HugePageFree(m_buffer, BufferBytes(m_allocatedSize)); }

void CPacketRingBuffer::Allocate(std::uint32_t bytes) {
  // Zeroed, so every page is touched here, by whoever makes the ring: its
  // writer and reader are often real-time threads, and a ring's first pass
  // through pages never touched faults once a page (a server's 1,000
  // clients' rings took some 15,000 faults a second in its reception and
  // mixer during the first seconds of audio).
  m_buffer = static_cast<std::uint8_t*>(HugePageAllocate(BufferBytes(bytes), std::nothrow));
  if (m_buffer) std::memset(m_buffer, 0, BufferBytes(bytes));
  if (!m_buffer) {
    TracePrint("%s: ERROR: Unable to allocate memory for ring buffer!", m_name.c_str());
    m_allocatedSize = m_usableSize = 0;
  } else {
    m_allocatedSize = m_usableSize = bytes;
  }
  Reset();
}

void CPacketRingBuffer::SetName(const char* name) {
  m_name = name ? name : "";
  if (m_name.size() > kMaxName) m_name.resize(kMaxName);
}

void CPacketRingBuffer::SetSize(std::uint32_t bytes) {
  m_usableSize = bytes < m_allocatedSize ? bytes : m_allocatedSize;
  m_writeIndex.store(0, std::memory_order_relaxed);
  m_readIndex.store(0, std::memory_order_relaxed);
}

void CPacketRingBuffer::Reset() {
  m_writeIndex.store(0, std::memory_order_relaxed);
  m_readIndex.store(0, std::memory_order_relaxed);
  m_stopOnUnderrun = false;
  m_resumeFill = m_maximumFill = m_minimumFill = 0;
  m_outputStopped.store(false, std::memory_order_relaxed);
  m_stopWhenDrained.store(false, std::memory_order_relaxed);
  m_inputDisabled.store(false, std::memory_order_relaxed);
  m_fullReported = false;
  m_disabledReported = false;
  m_overMaximumCount = 0;
  m_underrunCount.store(0, std::memory_order_relaxed);
  m_droppedCount.store(0, std::memory_order_relaxed);
}

std::uint32_t CPacketRingBuffer::GetFillLevel() const {
  return Fill(m_writeIndex.load(std::memory_order_acquire), m_readIndex.load(std::memory_order_acquire));
}

bool CPacketRingBuffer::Write(const void* bytes, std::uint32_t length) { return Put(bytes, length); }

bool CPacketRingBuffer::Put(const void* bytes, std::uint32_t length) {
  if (m_inputDisabled.load(std::memory_order_acquire)) {
    // Once per disabled spell: the writer may be a real-time period or a
    // receive thread writing every frame.
    if (!m_disabledReported) TracePrint("%s: Input disabled ...  Discarding data.", m_name.c_str());
    m_disabledReported = true;
    return true;
  }
  m_disabledReported = false;
  const std::uint32_t write = m_writeIndex.load(std::memory_order_relaxed);  // ours
  const std::uint32_t read = m_readIndex.load(std::memory_order_acquire);    // bytes before it are free
  const std::uint32_t fill = Fill(write, read);
  if (m_maximumFill != 0) {
    if (fill < m_maximumFill) {
      m_overMaximumCount = 0;
    } else if (++m_overMaximumCount >= kOverMaximumTolerance) {
      m_overMaximumCount = kOverMaximumTolerance;  // stays saturated until the fill falls
      m_droppedCount.fetch_add(1, std::memory_order_relaxed);
      return true;
    }
  }
  if (m_usableSize == 0 || length >= m_usableSize - fill) {  // must leave one byte free
    if (!m_fullReported && m_fullTraced) {
      TracePrint("%sRing Buffer full ... cannot add new packet!", m_name.c_str());
      m_fullReported = true;
    }
    m_droppedCount.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  if (m_fullReported) {
    TracePrint("%sRing Buffer no longer full ...", m_name.c_str());
    m_fullReported = false;
  }
  if (bytes) {
    const auto* src = static_cast<const std::uint8_t*>(bytes);
    const std::uint32_t first = length < m_usableSize - write ? length : m_usableSize - write;
    std::memcpy(m_buffer + write, src, first);
    std::memcpy(m_buffer, src + first, length - first);
  }
  const std::uint32_t next = Advance(write, length);
  m_writeIndex.store(next, std::memory_order_release);  // publishes the copied bytes
  if (m_resumeFill != 0 && m_outputStopped.load(std::memory_order_acquire) && fill + length > m_resumeFill) {
    m_stopWhenDrained.store(false, std::memory_order_relaxed);
    StartOutput();  // with its mark, or a reader of many rings never looks at this one
  }
  return true;
}

void CPacketRingBuffer::Read(void* buffer, std::uint32_t& length) {
  if (m_outputStopped.load(std::memory_order_acquire) || m_usableSize == 0) {
    length = 0;
    return;
  }
  const std::uint32_t read = m_readIndex.load(std::memory_order_relaxed);    // ours
  const std::uint32_t write = m_writeIndex.load(std::memory_order_acquire);  // bytes before it are complete
  const std::uint32_t held = Fill(write, read);
  if (held < length) {
    m_underrunCount.fetch_add(1, std::memory_order_relaxed);
    if (m_stopOnUnderrun) m_outputStopped.store(true, std::memory_order_release);
    length = held;
  }
  auto* dst = static_cast<std::uint8_t*>(buffer);
  const std::uint32_t first = length < m_usableSize - read ? length : m_usableSize - read;
  std::memcpy(dst, m_buffer + read, first);
  std::memcpy(dst + first, m_buffer, length - first);
  m_readIndex.store(Advance(read, length), std::memory_order_release);  // frees the bytes
  if (length == 0 && m_stopWhenDrained.load(std::memory_order_acquire)) {
    m_outputStopped.store(true, std::memory_order_release);
    m_stopWhenDrained.store(false, std::memory_order_relaxed);
  }
}

std::uint32_t CPacketRingBuffer::Discard(std::uint32_t length) {
  if (m_usableSize == 0) return 0;
  const std::uint32_t read = m_readIndex.load(std::memory_order_relaxed);    // ours
  const std::uint32_t write = m_writeIndex.load(std::memory_order_acquire);  // bytes before it are complete
  const std::uint32_t held = Fill(write, read);
  if (length > held) length = held;
  m_readIndex.store(Advance(read, length), std::memory_order_release);  // frees the bytes
  return length;
}

void* CPacketRingBuffer::WriteSpace(std::uint32_t length) {
  if (m_inputDisabled.load(std::memory_order_acquire) || m_usableSize == 0) return nullptr;
  const std::uint32_t write = m_writeIndex.load(std::memory_order_relaxed);  // ours
  const std::uint32_t read = m_readIndex.load(std::memory_order_acquire);    // bytes before it are free
  // The reader only frees more, so room found free stays free until the commit.
  if (length >= m_usableSize - Fill(write, read) || m_usableSize - write < length) return nullptr;
  return m_buffer + write;
}

const void* CPacketRingBuffer::ReadSpace(std::uint32_t length) const {
  if (m_outputStopped.load(std::memory_order_acquire) || m_usableSize == 0 || length == 0) return nullptr;
  const std::uint32_t read = m_readIndex.load(std::memory_order_relaxed);    // ours
  const std::uint32_t write = m_writeIndex.load(std::memory_order_acquire);  // bytes before it are complete
  // The writer only adds more, so bytes found held stay as they are until the commit.
  if (Fill(write, read) < length || m_usableSize - read < length) return nullptr;
  return m_buffer + read;
}

bool CPacketRingBuffer::HasMinimumFill() {
  if (GetFillLevel() >= m_minimumFill) return true;
  if (m_stopWhenDrained.load(std::memory_order_acquire)) {
    m_outputStopped.store(true, std::memory_order_release);
    m_stopWhenDrained.store(false, std::memory_order_relaxed);
    m_readIndex.store(m_writeIndex.load(std::memory_order_acquire), std::memory_order_release);
  }
  return false;
}

void CPacketRingBuffer::StopOutput() {
  if (m_outputStopped.load(std::memory_order_acquire)) return;
  if (GetFillLevel() > 0) m_stopWhenDrained.store(true, std::memory_order_release);
  else m_outputStopped.store(true, std::memory_order_release);
}

void CPacketRingBuffer::DisableInput() {
  if (m_inputDisabled.exchange(true, std::memory_order_acq_rel)) return;
  m_readIndex.store(m_writeIndex.load(std::memory_order_acquire), std::memory_order_release);
}

}  // namespace orun
