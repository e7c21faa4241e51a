#include "platform/HugePageMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>

namespace orun {
namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Address space only (no memory is committed until touched): 1,000
// clients' sessions and rings at 48 kHz take about 200 MB.
constexpr std::size_t kRegionBytes = std::size_t{1} << 30;
constexpr int kSizes = 16;  // distinct block sizes (each with its free list)

struct FreeBlock {
  FreeBlock* next;
};

class CHugePageRegion {
 public:
  void* Allocate(std::size_t bytes) {
    const std::size_t size = Rounded(bytes);
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!Reserve()) return nullptr;
    const int slot = SlotOf(size);
    if (slot < m_sizeCount && m_free[slot]) {
      FreeBlock* block = m_free[slot];
      m_free[slot] = block->next;
      return block;
    }
    if (slot == kSizes || kRegionBytes - m_used < size) return nullptr;
    if (slot == m_sizeCount) m_sizes[m_sizeCount++] = size;
    void* block = m_base + m_used;
    m_used += size;
    return block;
  }

  // False where p is not the region's.
  bool Free(void* p, std::size_t bytes) {
    const auto* at = static_cast<std::uint8_t*>(p);
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_base || at < m_base || at >= m_base + kRegionBytes) return false;
    const int slot = SlotOf(Rounded(bytes));
    if (slot < m_sizeCount) m_free[slot] = new (p) FreeBlock{m_free[slot]};  // else not its size: kept unused
    return true;
  }

 private:
  // The size's free list, or m_sizeCount where it has none.
  int SlotOf(std::size_t size) const {
    int slot = 0;
    while (slot < m_sizeCount && m_sizes[slot] != size) ++slot;
    return slot;
  }

  static std::size_t Rounded(std::size_t bytes) { return (bytes ? bytes + kLine - 1 : kLine) / kLine * kLine; }

  bool Reserve() {
    if (m_base) return true;
    if (m_failed) return false;
    void* r = mmap(nullptr, kRegionBytes + kHugePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (r == MAP_FAILED) {
      m_failed = true;
      return false;
    }
    // Huge pages start on their own boundary.
    const auto start = (reinterpret_cast<std::uintptr_t>(r) + kHugePage - 1) & ~(kHugePage - 1);
    m_base = reinterpret_cast<std::uint8_t*>(start);
    (void)madvise(m_base, kRegionBytes, MADV_HUGEPAGE);  // without them, ordinary pages
    return true;
  }

  std::mutex m_mutex;
  std::uint8_t* m_base = nullptr;
  bool m_failed = false;
  std::size_t m_used = 0;
  std::size_t m_sizes[kSizes] = {};
  FreeBlock* m_free[kSizes] = {};
  int m_sizeCount = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRegionUsed = false;  // AddressSanitizer checks blocks of its own heap only
#else
constexpr bool kRegionUsed = true;
#endif

CHugePageRegion& Region() {
  static CHugePageRegion* region = new CHugePageRegion;  // never destroyed: blocks may be freed during exit
  return *region;
}

}  // namespace

void* HugePageAllocate(std::size_t bytes, const std::nothrow_t& tag) noexcept {
  if (void* block = kRegionUsed ? Region().Allocate(bytes) : nullptr) return block;
  return ::operator new(bytes, std::align_val_t{kLine}, tag);
}

void* HugePageAllocate(std::size_t bytes) {
  if (void* block = HugePageAllocate(bytes, std::nothrow)) return block;
  throw std::bad_alloc();
}

void HugePageFree(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (kRegionUsed && Region().Free(p, bytes)) return;
  ::operator delete(p, std::align_val_t{kLine});
}

}  // namespace orun
