/*
 * Fills a version record from given numbers, a file's version stamp or a packed word, and turns it
 * back into a word, a text or an ordering. Stamps give the kind through their file flags; a
 * new-form word carries its kind, and an old-form word implies it by the fourth number.
 * IsOlderThan looks at the four numbers alone, so platform and kind play no part in the order.
 */
#include "common/base/CSoftwareVersion.h"

#include <cassert>
#include <cstdio>

#include "common/base/VersionStamp.h"

namespace orun {
namespace {

// Several flags can be set at once and the first match wins: debug together with prerelease gives
// Debug.
ReleaseKind KindFromFileFlags(std::uint32_t flags) {
  if (flags & kFileFlagDebug) return ReleaseKind::Debug;
  if (flags & kFileFlagPrerelease) return ReleaseKind::Prerelease;
  if (flags & kFileFlagPrivateBuild) return ReleaseKind::PrivateBuild;
  if (flags & kFileFlagInfoInferred) return ReleaseKind::InfoInferred;
  if (flags & kFileFlagSpecialBuild) return ReleaseKind::SpecialBuild;
  return ReleaseKind::Release;
}

// Old-form words have no kind; it follows the build number.
ReleaseKind KindFromOldBuild(std::uint16_t fourth) {
  if (fourth == 0) return ReleaseKind::PrivateBuild;
  if (fourth == 255) return ReleaseKind::Release;
  return ReleaseKind::Prerelease;
}

}  // namespace

CSoftwareVersion::CSoftwareVersion(bool ownFile) {
  if (!ownFile) return;
  const FileVersionInfo own = OwnFileVersion();
  m_major = own.major;
  m_minor = own.minor;
  m_third = own.third;
  m_fourth = own.fourth;
  m_kind = KindFromFileFlags(own.flags);
  m_platform = SoftwarePlatform::WindowsX86;
}

CSoftwareVersion::CSoftwareVersion(const std::string& path) { ReadFileVersion(path); }

CSoftwareVersion::CSoftwareVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t third,
                                   std::uint16_t fourth, SoftwarePlatform platform, ReleaseKind kind)
    : m_major(major), m_minor(minor), m_third(third), m_fourth(fourth), m_platform(platform), m_kind(kind) {}

bool CSoftwareVersion::ReadFileVersion(const std::string& path) {
  // Filled apart from the record, so a failed read has touched no member.
  FileVersionInfo info;
  if (!ReadVersionStamp(path, &info)) return false;
  m_major = info.major;
  m_minor = info.minor;
  m_third = info.third;
  m_fourth = info.fourth;
  m_platform = SoftwarePlatform::Unset;
  m_kind = KindFromFileFlags(info.flags);
  return true;
}

// The top four bits tell the forms apart: they are zero in an old word whose major is at most 15.
// So 0x040300CA is read as old and gives 4.3.0-202, kind Prerelease. A new-form word with major 0
// has them zero too, and only SetPackedBitFields reads that one as new.
void CSoftwareVersion::SetPacked(std::uint32_t packed) {
  if (packed > 0x0FFFFFFFu) {
    SetPackedBitFields(packed);
    return;
  }
  m_major = static_cast<std::uint16_t>(packed >> 24);
  m_minor = static_cast<std::uint16_t>((packed >> 16) & 0xFF);
  m_third = static_cast<std::uint16_t>((packed >> 8) & 0xFF);
  m_fourth = static_cast<std::uint16_t>(packed & 0xFF);
  m_platform = SoftwarePlatform::Unset;
  m_kind = KindFromOldBuild(m_fourth);
}

void CSoftwareVersion::SetPackedBitFields(std::uint32_t packed) {
  m_major = static_cast<std::uint16_t>(packed >> 28);
  m_minor = static_cast<std::uint16_t>((packed >> 24) & 0xF);
  m_third = static_cast<std::uint16_t>((packed >> 20) & 0xF);
  m_fourth = static_cast<std::uint16_t>((packed >> 8) & 0xFFF);
  // Values without an enumerator, such as platform 9, are kept as they come; SoftwarePlatformName
  // answers "Unknown" for them.
  m_platform = static_cast<SoftwarePlatform>((packed >> 4) & 0xF);
  m_kind = static_cast<ReleaseKind>(packed & 0xF);
}

// 4.3.0-202 for Windows x86 as Release becomes 0x4300CA00. The asserts hold each value to its
// field: a third number of 16 would reach into the lowest bit of minor.
std::uint32_t CSoftwareVersion::GetPacked() const {
  assert(m_major <= 15 && m_minor <= 15 && m_third <= 15 && m_fourth <= 4095);
  assert(static_cast<std::uint32_t>(m_platform) <= 15 && static_cast<std::uint32_t>(m_kind) <= 15);
  return static_cast<std::uint32_t>(m_major) << 28 | static_cast<std::uint32_t>(m_minor) << 24 |
         static_cast<std::uint32_t>(m_third) << 20 | static_cast<std::uint32_t>(m_fourth) << 8 |
         static_cast<std::uint32_t>(m_platform) << 4 | static_cast<std::uint32_t>(m_kind);
}

std::string CSoftwareVersion::Format() const {
  char text[96];
  std::snprintf(text, sizeof text, "%d.%d.%d-%d (%s)", m_major, m_minor, m_third, m_fourth,
                SoftwarePlatformName(m_platform));
  return text;
}

// The first number that differs decides, so 4.2.9-500 is older than 4.3.0-1. With kAny as third,
// 4.3.0-202 is not older than 4.3, whatever its fourth.
bool CSoftwareVersion::IsOlderThan(std::uint16_t major, std::uint16_t minor, std::uint16_t third,
                                   std::uint16_t fourth) const {
  if (m_major != major) return m_major < major;
  if (m_minor != minor) return m_minor < minor;
  if (third == kAny) return false;
  if (m_third != third) return m_third < third;
  if (fourth == kAny) return false;
  return m_fourth < fourth;
}

bool CSoftwareVersion::IsOlderThan(const CSoftwareVersion& other) const {
  return IsOlderThan(other.m_major, other.m_minor, other.m_third, other.m_fourth);
}

const char* SoftwarePlatformName(SoftwarePlatform platform) {
  static const char* const kNames[] = {"Windows x86", "Windows CE", "iOS", "Droid", "Mac", "Linux", "Windows x64"};
  const auto index = static_cast<std::uint32_t>(platform);
  return index < sizeof kNames / sizeof kNames[0] ? kNames[index] : "Unknown";
}

}  // namespace orun
