// The checksums of published alphas, against the Trunk Master simulator's
// own arithmetic and the values a Trunk Master expects for blank records.
#include "server/links/CTelexAlphas.h"

#include <gtest/gtest.h>

#include <memory>

#include "tools/trunkmaster/CTrunkMaster.h"

namespace orun {
namespace {

using trunkmaster::CTrunkMaster;

TEST(TelexAlphas, BlankBlocksHaveTheChecksumsATrunkMasterExpects) {
  auto owned = std::make_unique<CTelexAlphas>();  // 9 MB: not on the stack
  CTelexAlphas& store = *owned;
  std::uint8_t record[kAlphaRecordBytes];
  store.BuildRecord(kOwnMatrixSlot, 0, 999, record);
  const auto blank = CTrunkMaster::BlankAlphaRecord();
  EXPECT_TRUE(std::equal(blank.begin(), blank.end(), record));
  EXPECT_EQ(ComputeAlphaCrc(kAlphaCrcSeed, record), CTrunkMaster::AlphaCrc(kAlphaCrcSeed, blank.data(), blank.size()));

  const struct {
    int type, first, count;
    std::uint16_t crc;
  } cases[] = {
      {0, 0, 64, 0x7CDE},    // a full block
      {0, 960, 40, 0x453C},  // the last block of the 1,000 clients
      {1, 0, 50, 0xFF73},    // the 50 party lines
      {0, 5, 1, 0x1C56},     // one record
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store.BlockCrc(kOwnMatrixSlot, c.type, c.first, c.count), c.crc) << c.count;
    EXPECT_EQ(CTrunkMaster::BlankBlockCrc(c.count), c.crc) << c.count;
  }
}

}  // namespace
}  // namespace orun
