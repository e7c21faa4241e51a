/*
 * Checks a four-part version number that also carries a platform and a release kind: its packed
 * 32-bit forms, its text, its ordering, and reading it from a stamp embedded in a file. Stamp
 * builds such a block by hand, and the file and scan tests plant it among other bytes to see that
 * it is found whole or not at all. Failed reads are checked to leave the object as it was.
 */
#include "common/base/CSoftwareVersion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/base/VersionStamp.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

TEST(CSoftwareVersion, PacksTheNewFormAndReadsItBack) {
  const CSoftwareVersion v(4, 3, 0, 202, SoftwarePlatform::WindowsX86, ReleaseKind::Release);
  // The top three hex digits are major, minor and third, the next three are fourth: 4, 3, 0 and
  // 0x0CA = 202. The low byte carries platform and kind, both 0 here.
  EXPECT_EQ(v.GetPacked(), 0x4300CA00u);
  CSoftwareVersion back;
  back.SetPacked(0x4300CA00u);
  EXPECT_EQ(back, v);
  // Only the low byte differs from the word above, so 4.3.0-202 stays and the platform alone
  // changes.
  back.SetPacked(0x4300CA60u);
  EXPECT_EQ(back.GetPlatform(), SoftwarePlatform::WindowsX64);
  EXPECT_EQ(back.Format(), "4.3.0-202 (Windows x64)");
  // A word at or below 0x0FFFFFFF is still read as bit fields when asked to.
  back.SetPackedBitFields(0x0123CA21u);
  // Split by hex digits, 0x0123CA21 gives 0, 1, 2 and 0x3CA, with 0x21 left for platform and kind.
  EXPECT_EQ(back.GetMajor(), 0);
  EXPECT_EQ(back.GetMinor(), 1);
  EXPECT_EQ(back.GetFourth(), 0x3CA);
  EXPECT_EQ(back.GetPlatform(), SoftwarePlatform::Ios);
  EXPECT_EQ(back.GetReleaseKind(), ReleaseKind::Debug);
}

TEST(CSoftwareVersion, ReadsTheOldFormWithItsKindFromTheBuildNumber) {
  struct Case {
    std::uint32_t word;
    std::uint16_t fourth;
    ReleaseKind kind;
  };
  // The old form spends one byte on each number, so 0x04030207 is 4, 3, 2, 7. The last byte also
  // decides the kind: 0 is a private build, 255 a release, and 7 in between a prerelease.
  const Case cases[] = {
      {0x04030200u, 0, ReleaseKind::PrivateBuild},
      {0x040302FFu, 255, ReleaseKind::Release},
      {0x04030207u, 7, ReleaseKind::Prerelease},
  };
  for (const Case& c : cases) {
    CSoftwareVersion v;
    v.SetPacked(c.word);
    // The old word has no room for a platform, so it reads as Unset and prints as Unknown.
    EXPECT_EQ(v, CSoftwareVersion(4, 3, 2, c.fourth, SoftwarePlatform::Unset, c.kind)) << std::hex << c.word;
    EXPECT_EQ(v.Format(), "4.3.2-" + std::to_string(c.fourth) + " (Unknown)");
  }
}

TEST(CSoftwareVersion, ComparesNumberByNumberAndStopsAtWildcards) {
  const CSoftwareVersion v(4, 3, 0, 202, SoftwarePlatform::WindowsX86);
  constexpr std::uint16_t kAny = CSoftwareVersion::kAny;
  struct Case {
    std::uint16_t major, minor, third, fourth;
    bool older;
  };
  // Each row is compared with 4.3.0-202, and the first differing number decides. 4.4 with
  // wildcards is newer because minor settles it before a wildcard is reached; 4.3 with wildcards
  // counts as a tie, so v is not older. 4.2.15-4095 loses on minor, however large its later
  // numbers are.
  const Case cases[] = {
      {4, 3, 1, 0, true},      {4, 3, kAny, kAny, false}, {4, 3, 0, kAny, false}, {4, 3, 0, 202, false},
      {4, 3, 0, 203, true},    {4, 4, kAny, kAny, true},  {5, 0, 0, 0, true},     {3, 9, 9, 999, false},
      {4, 2, 15, 4095, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(v.IsOlderThan(c.major, c.minor, c.third, c.fourth), c.older)
        << c.major << "." << c.minor << "." << c.third << "-" << c.fourth;
    // Without a platform the two questions are exact opposites, wildcards included.
    EXPECT_EQ(v.IsAtLeast(c.major, c.minor, c.third, c.fourth), !c.older);
  }
  EXPECT_TRUE(v.IsOlderThanOnPlatform(SoftwarePlatform::WindowsX86, 4, 3, 1, 0));
  // On another platform both questions answer false, even where the numbers alone would say yes.
  // The platform forms are therefore not opposites, and negating one does not give the other.
  EXPECT_FALSE(v.IsOlderThanOnPlatform(SoftwarePlatform::Ios, 4, 3, 1, 0));
  EXPECT_FALSE(v.IsAtLeastOnPlatform(SoftwarePlatform::Ios, 1, 0, 0, 0));
  EXPECT_TRUE(v.IsOlderThan(CSoftwareVersion(4, 3, 0, 203)));
}

TEST(CSoftwareVersion, OwnVersionComesFromTheProgramFileAsADesktopRelease) {
  const CSoftwareVersion own(true);
  EXPECT_EQ(own.GetPlatform(), SoftwarePlatform::WindowsX86);  // platform 0: a full desktop program
  EXPECT_EQ(own.GetReleaseKind(), ReleaseKind::Release);
  EXPECT_EQ(own.Format(), "4.3.3-1 (Windows x86)");
  CSoftwareVersion packed;
  packed.SetPacked(own.GetPacked());
  EXPECT_EQ(packed, own);
  // The same numbers are found again in this program's file.
  CSoftwareVersion file(std::string("/proc/self/exe"));
  // The version read from the file has no platform while own has one, so the numbers are compared
  // by asking IsOlderThan both ways: neither being older means they tie.
  EXPECT_EQ(file.GetPlatform(), SoftwarePlatform::Unset);
  EXPECT_FALSE(file.IsOlderThan(own));
  EXPECT_FALSE(own.IsOlderThan(file));
}

// Lays out a stamp as the marker, four 16-bit numbers and 32-bit flags, each low byte first, so 12
// bytes follow the marker. A fourth number of 300 is 0x012C and goes in as 0x2C, 0x01.
std::vector<std::uint8_t> Stamp(std::uint16_t major, std::uint16_t minor, std::uint16_t third, std::uint16_t fourth,
                                std::uint32_t flags) {
  std::vector<std::uint8_t> s(VersionStampMarker(), VersionStampMarker() + kVersionStampMarkerBytes);
  for (std::uint32_t v : {std::uint32_t{major}, std::uint32_t{minor}, std::uint32_t{third}, std::uint32_t{fourth}}) {
    s.push_back(static_cast<std::uint8_t>(v));
    s.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(flags >> (8 * i)));
  return s;
}

TEST(CSoftwareVersion, ReadsAFilesStampAndItsReleaseKind) {
  test::CTempFolder folder;
  // Most rows set two flags that are neighbours in the test order, so the expected kind shows
  // which one is looked at first: prerelease with private build must give Prerelease.
  struct Case {
    std::uint32_t flags;
    ReleaseKind kind;
  };
  // Flags are tested in a fixed order: debug wins over everything.
  const Case cases[] = {{0, ReleaseKind::Release},
                        {kFileFlagDebug | kFileFlagPrerelease, ReleaseKind::Debug},
                        {kFileFlagPrerelease | kFileFlagPrivateBuild, ReleaseKind::Prerelease},
                        {kFileFlagPrivateBuild | kFileFlagInfoInferred, ReleaseKind::PrivateBuild},
                        {kFileFlagInfoInferred | kFileFlagSpecialBuild, ReleaseKind::InfoInferred},
                        {kFileFlagSpecialBuild, ReleaseKind::SpecialBuild}};
  for (const Case& c : cases) {
    // The stamp goes 1234 bytes into filler, so it has to be searched for and cannot be expected
    // at a fixed place.
    std::vector<std::uint8_t> file(3000, 0x90);
    const auto stamp = Stamp(5, 1, 2, 300, c.flags);
    file.insert(file.begin() + 1234, stamp.begin(), stamp.end());
    ASSERT_TRUE(WriteFileAtomic(folder / "component", std::string(file.begin(), file.end())));
    // Starting from 9.9.9-9 shows that a successful read replaces the old numbers.
    CSoftwareVersion v(9, 9, 9, 9);
    ASSERT_TRUE(v.ReadFileVersion(folder / "component"));
    EXPECT_EQ(v, CSoftwareVersion(5, 1, 2, 300, SoftwarePlatform::Unset, c.kind)) << c.flags;
    // A file whose version information was inferred counts as a debug build too.
    EXPECT_EQ(v.IsDebugBuild(), c.kind == ReleaseKind::Debug || c.kind == ReleaseKind::InfoInferred);
  }
  CSoftwareVersion v(9, 9, 9, 9);
  ASSERT_TRUE(WriteFileAtomic(folder / "plain", "no version here"));
  // A file without a stamp and a file that does not exist fail in the same way.
  EXPECT_FALSE(v.ReadFileVersion(folder / "plain"));
  EXPECT_FALSE(v.ReadFileVersion(folder / "missing"));
  EXPECT_EQ(v, CSoftwareVersion(9, 9, 9, 9));  // unchanged
}

// The stamp scan is a parser of untrusted files: cut, shifted and random
// input never reads past the end and never yields a half stamp.
TEST(VersionStamp, ScanRejectsCutStampsAndSurvivesRandomInput) {
  const auto stamp = Stamp(4, 3, 3, 1, 0);
  FileVersionInfo info;
  // Tries every proper prefix, from no bytes to one byte short, so a stamp lacking only its last
  // flag byte is refused as well.
  for (std::size_t n = 0; n < stamp.size(); ++n) EXPECT_FALSE(FindVersionStamp(stamp.data(), n, &info)) << n;
  EXPECT_TRUE(FindVersionStamp(stamp.data(), stamp.size(), &info));
  EXPECT_FALSE(FindVersionStamp(nullptr, 10, &info));

  const unsigned seed = std::random_device{}();
  std::printf("VersionStamp fuzz SEED=%u\n", seed);
  std::mt19937 rng(seed);
  for (int round = 0; round < 5000; ++round) {
    std::vector<std::uint8_t> data(rng() % 100);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    // An empty buffer is left unplanted, because the next step takes a remainder by its size.
    const bool planted = rng() % 2 == 0 && !data.empty();
    std::size_t at = 0;
    if (planted) {
      at = rng() % data.size();
      data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), stamp.begin(), stamp.end());
      // Keeps from 0 to stamp.size() + 9 bytes after at, which may also pad the end with zeros.
      // The stamp is whole exactly when the new size reaches at + stamp.size().
      data.resize(at + rng() % (stamp.size() + 10));  // maybe cut inside the stamp
    }
    const bool found = FindVersionStamp(data.data(), data.size(), &info);
    // Rounds of purely random bytes have no expected answer; they only have to be scanned to the
    // end.
    if (planted) {
      ASSERT_EQ(found, data.size() >= at + stamp.size()) << "SEED=" << seed;
      if (found) {
        ASSERT_EQ(info.fourth, 1) << "SEED=" << seed;
      }
    }
  }
}

}  // namespace
}  // namespace orun
