#pragma once
// The file version every program carries, in place of a version resource: a
// 28-byte stamp in the executable's read-only data, found again by scanning
// the file. Layout, little-endian: 16-byte marker, u16 major, u16 minor,
// u16 third number, u16 fourth number (build), u32 file flags.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orun {

// File flags, as the release kind is derived from them.
enum FileVersionFlag : std::uint32_t {
  kFileFlagDebug = 0x1,
  kFileFlagPrerelease = 0x2,
  kFileFlagPrivateBuild = 0x8,
  kFileFlagInfoInferred = 0x10,
  kFileFlagSpecialBuild = 0x20,
};

struct FileVersionInfo {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t third = 0;
  std::uint16_t fourth = 0;
  std::uint32_t flags = 0;
};

inline constexpr std::size_t kVersionStampMarkerBytes = 16;
inline constexpr std::size_t kVersionStampBytes = kVersionStampMarkerBytes + 12;

// The version of this build of all four programs. 4.3.3-1 is the lowest
// version that every program's compatibility check of the others accepts.
FileVersionInfo OwnFileVersion();
// The marker bytes (tests build stamps from them; a second literal copy in a
// binary would be found by the scan instead of the real stamp).
const std::uint8_t* VersionStampMarker();

// The first complete stamp in data; false when there is none.
bool FindVersionStamp(const std::uint8_t* data, std::size_t size, FileVersionInfo* info);
// Reads the file and scans it; false (traced) when it cannot be read or holds no stamp.
bool ReadVersionStamp(const std::string& path, FileVersionInfo* info);

}  // namespace orun
