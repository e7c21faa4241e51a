#include "platform/HugePageMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace orun {
namespace {

bool OnALine(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

// Blocks of many sizes (more than the region keeps lists for, so some come
// from the ordinary heap) are line-aligned, hold what is written into them
// and never overlap; a freed block serves the next request of its size.
TEST(HugePageMemory, BlocksAreAlignedDisjointAndReusedBySize) {
  std::vector<std::pair<std::uint8_t*, std::size_t>> blocks;
  for (std::size_t i = 0; i < 40; ++i) {
    const std::size_t bytes = i == 0 ? 0 : 64 * i + i % 3;
    auto* p = static_cast<std::uint8_t*>(HugePageAllocate(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(OnALine(p)) << bytes;
    std::memset(p, static_cast<int>(i), bytes);
    blocks.emplace_back(p, bytes);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (std::size_t k = 0; k < blocks[i].second; ++k) ASSERT_EQ(blocks[i].first[k], static_cast<std::uint8_t>(i));
#if !defined(__SANITIZE_ADDRESS__)
  // The first sizes of this process are the region's.
  void* again = blocks[3].first;
  HugePageFree(blocks[3].first, blocks[3].second);
  blocks[3].first = static_cast<std::uint8_t*>(HugePageAllocate(blocks[3].second));
  EXPECT_EQ(blocks[3].first, again);
#endif
  for (auto& [p, bytes] : blocks) HugePageFree(p, bytes);
  HugePageFree(nullptr, 100);
}

// Rings and sessions are made and freed by several threads at once.
TEST(HugePageMemory, ThreadsAllocatingAndFreeingAtOnceKeepTheirBlocks) {
  std::vector<std::thread> threads;
  std::vector<int> faults(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &faults] {
      std::vector<std::uint8_t*> mine;
      for (int round = 0; round < 200; ++round) {
        const std::size_t bytes = 320 + 64 * static_cast<std::size_t>(round % 3);
        auto* p = static_cast<std::uint8_t*>(HugePageAllocate(bytes, std::nothrow));
        if (!p) ++faults[static_cast<std::size_t>(t)];
        else std::memset(p, t, bytes);
        mine.push_back(p);
        if (round % 2 == 1) {  // free the one before: its size's list gets reused
          const std::size_t before = 320 + 64 * static_cast<std::size_t>((round - 1) % 3);
          std::uint8_t* q = mine[mine.size() - 2];
          for (std::size_t k = 0; q && k < before; ++k)
            if (q[k] != t) ++faults[static_cast<std::size_t>(t)];
          HugePageFree(q, before);
          mine[mine.size() - 2] = nullptr;
        }
      }
      for (std::size_t i = 0; i < mine.size(); ++i) HugePageFree(mine[i], 320 + 64 * (i % 3));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int fault : faults) EXPECT_EQ(fault, 0);
}

}  // namespace
}  // namespace orun
