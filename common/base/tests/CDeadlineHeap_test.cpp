#include "common/base/CDeadlineHeap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace orun {
namespace {

// Random sets, moves (earlier and later), removals and takes of the earliest
// against a plain map: the heap always names an entry with the earliest due
// time and holds exactly the entries the map holds.
TEST(CDeadlineHeap, AgreesWithAPlainMapThroughRandomSetsMovesAndRemovals) {
  const unsigned seed = std::random_device{}();
  std::printf("CDeadlineHeap: SEED=%u\n", seed);
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  CDeadlineHeap heap;
  std::map<std::uint32_t, std::uint64_t> reference;
  for (int step = 0; step < 20000; ++step) {
    const auto entry = static_cast<std::uint32_t>(random() % 64);
    switch (random() % 4) {
      case 0:
      case 1: {
        const std::uint64_t due = random() % 1000;  // repeats: ties must work too
        heap.Set(entry, due);
        reference[entry] = due;
        break;
      }
      case 2:
        heap.Remove(entry);
        reference.erase(entry);
        break;
      default:
        if (heap.IsEmpty()) break;
        reference.erase(heap.Earliest());
        heap.Remove(heap.Earliest());
        break;
    }
    ASSERT_EQ(heap.Size(), reference.size());
    ASSERT_EQ(heap.Contains(entry), reference.count(entry) == 1);
    if (reference.empty()) continue;
    std::uint64_t earliest = ~std::uint64_t{0};
    for (const auto& [key, due] : reference) earliest = std::min(earliest, due);
    ASSERT_EQ(heap.EarliestDue(), earliest);
    ASSERT_EQ(reference.at(heap.Earliest()), earliest);
  }
}

}  // namespace
}  // namespace orun
