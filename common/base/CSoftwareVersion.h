#pragma once
// A program version: four numbers (major.minor.third-fourth, e.g. 4.3.0-202)
// with a platform and a release kind. Peers exchange it as one packed word
// in the first message of every link and compare it to decide compatibility,
// updates and which message layouts the peer understands.
//
// Packed word, new form (any word above 0x0FFFFFFF):
//   bits 31-28 major, 27-24 minor, 23-20 third, 19-8 fourth, 7-4 platform, 3-0 kind
// Old form (peers of old versions): bytes major, minor, third, fourth from
// the most significant; the platform is unset and the kind follows the fourth.
//
// Threads: a record belongs to its owner; copies are cheap.
#include <cstdint>
#include <string>

namespace orun {

enum class SoftwarePlatform : std::uint32_t {
  WindowsX86 = 0,  // also the value every program of this system sends: a full desktop program
  WindowsCe = 1,
  Ios = 2,
  Droid = 3,
  Mac = 4,
  Linux = 5,
  WindowsX64 = 6,
  Unset = 15,
};

enum class ReleaseKind : std::uint32_t {
  Release = 0,
  Debug = 1,
  Prerelease = 2,
  PrivateBuild = 3,
  SpecialBuild = 4,
  InfoInferred = 5,
};

class CSoftwareVersion {
 public:
  // Stops a comparison early: a third number of kAny compares major and
  // minor only, a fourth number of kAny stops after the third.
  static constexpr std::uint16_t kAny = 0xFFFF;

  // All numbers 0, platform unset; with ownFile the program's own version
  // with platform Windows x86.
  explicit CSoftwareVersion(bool ownFile = false);
  // The version of the program file at path (numbers 0 when it has none).
  explicit CSoftwareVersion(const std::string& path);
  CSoftwareVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t third, std::uint16_t fourth,
                   SoftwarePlatform platform = SoftwarePlatform::Unset, ReleaseKind kind = ReleaseKind::Release);

  // Reads the version stamp of a program file; platform unset, kind from the
  // file flags. False (record unchanged) when the file has none.
  bool ReadFileVersion(const std::string& path);

  // Reads either form.
  void SetPacked(std::uint32_t packed);
  // Reads the new form, whatever the value.
  void SetPackedBitFields(std::uint32_t packed);
  // The new form. Numbers above its field widths (15, 15, 15, 4,095) are never packed.
  std::uint32_t GetPacked() const;

  // "%d.%d.%d-%d (%s)" with the platform's name.
  std::string Format() const;

  bool IsOlderThan(std::uint16_t major, std::uint16_t minor, std::uint16_t third, std::uint16_t fourth) const;
  bool IsOlderThan(const CSoftwareVersion& other) const;
  bool IsAtLeast(std::uint16_t major, std::uint16_t minor, std::uint16_t third, std::uint16_t fourth) const {
    return !IsOlderThan(major, minor, third, fourth);
  }
  // False unless the record's platform is the given one.
  bool IsOlderThanOnPlatform(SoftwarePlatform platform, std::uint16_t major, std::uint16_t minor, std::uint16_t third,
                             std::uint16_t fourth) const {
    return m_platform == platform && IsOlderThan(major, minor, third, fourth);
  }
  bool IsAtLeastOnPlatform(SoftwarePlatform platform, std::uint16_t major, std::uint16_t minor, std::uint16_t third,
                           std::uint16_t fourth) const {
    return m_platform == platform && IsAtLeast(major, minor, third, fourth);
  }

  std::uint16_t GetMajor() const { return m_major; }
  std::uint16_t GetMinor() const { return m_minor; }
  std::uint16_t GetThird() const { return m_third; }
  std::uint16_t GetFourth() const { return m_fourth; }
  SoftwarePlatform GetPlatform() const { return m_platform; }
  ReleaseKind GetReleaseKind() const { return m_kind; }
  void SetPlatform(SoftwarePlatform platform) { m_platform = platform; }
  // A debug build, or one whose information was inferred.
  bool IsDebugBuild() const { return m_kind == ReleaseKind::Debug || m_kind == ReleaseKind::InfoInferred; }

  bool operator==(const CSoftwareVersion&) const = default;

 private:
  std::uint16_t m_major = 0;
  std::uint16_t m_minor = 0;
  std::uint16_t m_third = 0;
  std::uint16_t m_fourth = 0;
  SoftwarePlatform m_platform = SoftwarePlatform::Unset;
  ReleaseKind m_kind = ReleaseKind::Release;
};

// The name Format shows for a platform; "Unknown" for values without one.
const char* SoftwarePlatformName(SoftwarePlatform platform);

}  // namespace orun
