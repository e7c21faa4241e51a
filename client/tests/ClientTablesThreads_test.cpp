/*
 * Runs one writing and one reading thread against the same client tables and counts records that
 * mix two writes. The writer gives each record a uniform content, so the reader can recognise a
 * mixture from the record alone, without knowing which round wrote it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "client/CClientConfigurationData.h"
#include "client/tests/ClientTablesSupport.h"

namespace orun {
namespace {

bool AllBytesAre(const void* data, std::size_t size, std::uint8_t value) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

// The connection thread writes whole records while the user-interface thread
// reads them: every record read is one the writer wrote, never a mixture.
TEST(ClientTablesThreads, AReaderNeverSeesARecordHalfWritten) {
  CClientConfigurationData tables;
  constexpr int kRounds = 1500;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};

  std::thread writer([&] {
    tagSystemOptions options;
    tagLabelInfo label = test::LabelRecord(10000, kSystemLocal, 0, kKindClient, 0, 10);
    for (int round = 0; round < kRounds; ++round) {
      // The value wraps after 255, so round 256 writes 0 again; neighbouring rounds still differ.
      const auto value = static_cast<std::uint8_t>(round);
      std::memset(&options, value, sizeof options);
      (void)tables.SetSystemOptions(&options, sizeof options);
      std::memset(label.description, value, sizeof label.description);
      (void)tables.SetLabelRecord(label.labelId, &label, sizeof label);
      // Both the id and the length vary: round 45 writes 1 + 45 % 40 = 6 keys, all for label
      // 10045. A changing length also exposes a size that does not belong to the entries.
      const std::int16_t id = static_cast<std::int16_t>(10000 + round % 100);
      const auto block = test::SelectorBlockBytes(std::vector<test::SelectorKey>(1 + round % 40, {id, 1}));
      (void)tables.SetSelectorAssignmentsRecord(block.data(), block.size());
      if (round % 200 == 0) (void)tables.SetLabelRecord(-1, nullptr, 0);
    }
    done.store(true, std::memory_order_release);
  });

  int reads = 0;
  // The lower bound of ten reads keeps the test meaningful when the writer finishes before this
  // loop starts. The acquire load pairs with the writer's release store.
  while (!done.load(std::memory_order_acquire) || reads < 10) {
    ++reads;
    tagSystemOptions options;
    (void)tables.GetSystemOptionsRecord(options);
    if (!AllBytesAre(&options, sizeof options, reinterpret_cast<const std::uint8_t*>(&options)[0])) ++torn;
    tagLabelInfo label;
    // The label may be absent at the moment of the read, which is no error, so its bytes are
    // examined just when the call succeeds.
    if (tables.GetLabelRecord(10000, label) &&
        !AllBytesAre(label.description, sizeof label.description,
                     reinterpret_cast<const std::uint8_t*>(label.description)[0])) {
      ++torn;
    }
    tagSelectorAssignments block;
    const std::size_t used = tables.GetSelectorAssignmentsRecord(0, block);
    // The count is derived from the returned size and not from the block's own count field.
    const int count = static_cast<int>((used - kSelectorHeaderBytes) / kSelectorEntryBytes);
    for (int i = 1; i < count; ++i) {
      if (block.entries[i].labelId != block.entries[0].labelId) {
        ++torn;
        break;
      }
    }
    (void)tables.GetLabelTypeText(10000, true);
    (void)tables.FindNextSelectorForLabel(0, 10000, 1, -1, -1);
  }
  // The writer uses this function's locals, and destroying a thread that is still joinable ends
  // the program.
  writer.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace orun
