// Which programs Crossbar serves, from which versions, and what they get.
#include "server/services/ApplicationTable.h"

#include <gtest/gtest.h>

#include "common/net/ApplicationIds.h"
#include "common/base/CSoftwareVersion.h"

namespace orun {
namespace {

std::uint32_t Packed(std::uint16_t major, std::uint16_t minor, std::uint16_t third = 0, std::uint16_t fourth = 0) {
  return CSoftwareVersion(major, minor, third, fourth, SoftwarePlatform::WindowsX86).GetPacked();
}

TEST(ApplicationTable, JudgesEachProgramByItsFloors) {
  struct Row {
    std::uint32_t id;
    std::uint32_t version;
    bool compatible;
    bool encipheredAudio;
    bool keepAlives;
  };
  // The answers do not follow from one another: the unlisted 0x12345678 is incompatible yet counts
  // as sending keep-alives, while id 0 gets false for all three.
  const Row rows[] = {
      {kApplicationIdDeskset, Packed(2, 2, 9, 99), false, false, true},
      {kApplicationIdDeskset, Packed(2, 3), true, false, true},
      {kApplicationIdDeskset, Packed(4, 0), true, true, true},
      {0xF1A9ACDCu, Packed(3, 9), true, false, true},
      {kApplicationIdPortlink, Packed(2, 0), true, false, true},
      {kApplicationIdPortlink, Packed(4, 1), true, true, true},
      {0x7F6B5873u, Packed(4, 0, 0, 0), true, false, true},
      {0x7F6B5873u, Packed(4, 0, 0, 1), true, true, true},
      {0x658AAD6Du, Packed(4, 0, 6, 7), true, true, false},
      {0x658AAD6Du, Packed(4, 0, 6, 8), true, true, true},
      {0x1277B497u, Packed(3, 5), true, false, false},
      {0x3C4DCC74u, Packed(9, 9), true, false, true},
      {kApplicationIdOverseer, Packed(4, 3, 3, 0), false, false, true},
      {kApplicationIdOverseer, Packed(4, 3, 3, 1), true, false, true},
      {kApplicationIdCrossbar, Packed(4, 4), true, false, true},
      {0x23F93A2Fu, Packed(4, 0, 0, 1), true, false, false},
      {0x12345678u, Packed(9, 9), false, false, true},  // not listed: served by nobody
      {0, Packed(9, 9), false, false, false},
  };
  for (const Row& row : rows) {
    // Names the row in a failure message, since all rows share the same three checks.
    SCOPED_TRACE(testing::Message() << std::hex << row.id << " " << row.version);
    EXPECT_EQ(IsApplicationVersionCompatible(row.id, row.version), row.compatible);
    EXPECT_EQ(IsEncryptedAudioSupported(row.id, row.version), row.encipheredAudio);
    EXPECT_EQ(SendsKeepAlives(row.id, row.version), row.keepAlives);
  }
}

// The buffer size goes with the handler kind in these rows: 100000 bytes for clients and tally,
// 500000 for administration and failover.
TEST(ApplicationTable, GivesEachFamilyItsBufferSize) {
  struct Row {
    std::uint32_t id;
    HandlerKind kind;
    int bufferBytes;
  };
  const Row rows[] = {
      {kApplicationIdDeskset, HandlerKind::Client, 100000},
      {0x90B6A53Au, HandlerKind::Client, 100000},
      {0xDB0233B7u, HandlerKind::Administration, 500000},
      {0x364D4602u, HandlerKind::Failover, 500000},
      {0x23F93A2Fu, HandlerKind::Tally, 100000},
  };
  for (const Row& row : rows) {
    const ApplicationEntry* entry = FindApplicationEntry(row.id);
    // ASSERT rather than EXPECT, because the next lines dereference the entry.
    ASSERT_NE(entry, nullptr) << std::hex << row.id;
    EXPECT_EQ(entry->kind, row.kind);
    EXPECT_EQ(entry->bufferBytes, row.bufferBytes);
  }
  EXPECT_EQ(FindApplicationEntry(0), nullptr);
  // The minor number decides before the third part: 2.2.15 is older than 2.3 despite its 15.
  EXPECT_TRUE(IsVersionOlderThan(Packed(2, 2, 15), 2, 3));
  // The comparison is strict, so a version equal to the floor is not older.
  EXPECT_FALSE(IsVersionOlderThan(Packed(2, 3), 2, 3));
}

}  // namespace
}  // namespace orun
