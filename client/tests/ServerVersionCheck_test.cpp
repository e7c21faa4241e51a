#include "client/ServerVersionCheck.h"

#include <gtest/gtest.h>

#include "tests/support/PackedVersion.h"
#include "common/net/ApplicationIds.h"

namespace orun {
namespace {

using test::PackedWindowsVersion;

TEST(ServerVersionCheck, AcceptsOnlyServerIdsFromTheLowestVersionOn) {
  EXPECT_TRUE(IsServerVersionAccepted(kApplicationIdCrossbar, PackedWindowsVersion(3, 3, 1, 7)));
  EXPECT_FALSE(IsServerVersionAccepted(kApplicationIdCrossbar, PackedWindowsVersion(3, 3, 1, 6)));
  for (std::uint32_t edition : kApplicationIdCrossbarEditions)
    EXPECT_TRUE(IsServerVersionAccepted(edition, PackedWindowsVersion(4, 0, 0, 0)));
  EXPECT_FALSE(IsServerVersionAccepted(kApplicationIdDeskset, PackedWindowsVersion(4, 3, 3, 1)));
  EXPECT_FALSE(IsServerVersionAccepted(0, PackedWindowsVersion(4, 3, 3, 1)));
  // An old-form word from an old server.
  EXPECT_TRUE(IsServerVersionAccepted(kApplicationIdCrossbar, 0x04000000u));
  EXPECT_TRUE(IsServerVersionAccepted(kApplicationIdCrossbar, 0x030301FFu));   // 3.3.1-255
  EXPECT_FALSE(IsServerVersionAccepted(kApplicationIdCrossbar, 0x03030106u));  // 3.3.1-6
  // The console's stricter floor.
  EXPECT_FALSE(
      IsServerVersionAtLeast(kApplicationIdCrossbar, PackedWindowsVersion(4, 3, 0, 31), CSoftwareVersion(4, 3, 0, 32)));
  EXPECT_TRUE(
      IsServerVersionAtLeast(kApplicationIdCrossbar, PackedWindowsVersion(4, 3, 0, 32), CSoftwareVersion(4, 3, 0, 32)));
}

// Every program of this build carries the same version; each must pass the
// checks the others make of it.
TEST(ServerVersionCheck, TheFourProgramsOfThisBuildAcceptEachOther) {
  const CSoftwareVersion own(true);
  const std::uint32_t packed = own.GetPacked();
  EXPECT_TRUE(IsServerVersionAccepted(kApplicationIdCrossbar, packed));                                 // Deskset, Portlink
  EXPECT_TRUE(IsServerVersionAtLeast(kApplicationIdCrossbar, packed, CSoftwareVersion(4, 3, 0, 32)));  // Overseer
  // The server's lowest versions: Deskset 2.3, Portlink 2, Overseer and a
  // failover partner 4.3.3-1, enciphered audio from 4; a primary 3.0.0-368.
  EXPECT_TRUE(own.IsAtLeast(2, 3, CSoftwareVersion::kAny, CSoftwareVersion::kAny));
  EXPECT_TRUE(own.IsAtLeast(2, 0, CSoftwareVersion::kAny, CSoftwareVersion::kAny));
  EXPECT_TRUE(own.IsAtLeast(4, 3, 3, 1));
  EXPECT_TRUE(own.IsAtLeast(4, 0, CSoftwareVersion::kAny, CSoftwareVersion::kAny));
  EXPECT_TRUE(own.IsAtLeast(3, 0, 0, 368));
}

}  // namespace
}  // namespace orun
