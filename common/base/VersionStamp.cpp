#include "common/base/VersionStamp.h"

#include <algorithm>
#include <cstring>

#include "common/net/ControlFrame.h"
#include "common/log/Trace.h"
#include "platform/File.h"

namespace orun {
namespace {

constexpr std::uint16_t kMajor = 4, kMinor = 3, kThird = 3, kFourth = 1;
constexpr std::uint32_t kFlags = 0;  // a release build

#define ORUN_LE16(v) static_cast<std::uint8_t>((v) & 0xFF), static_cast<std::uint8_t>((v) >> 8)
// Kept in the executable even though only its address is used.
[[gnu::used]] const std::uint8_t kStamp[kVersionStampBytes] = {
    'O', 'R', 'U', 'N', '-', 'F', 'I', 'L', 'E', 'V', 'E', 'R', 'S', 'I', 'O', 'N',
    ORUN_LE16(kMajor), ORUN_LE16(kMinor), ORUN_LE16(kThird), ORUN_LE16(kFourth),
    ORUN_LE16(kFlags & 0xFFFF), ORUN_LE16(kFlags >> 16)};
#undef ORUN_LE16

// Reads a complete stamp at p (kVersionStampBytes available).
FileVersionInfo DecodeStamp(const std::uint8_t* p) {
  const std::uint8_t* f = p + kVersionStampMarkerBytes;
  return {GetLe16(f), GetLe16(f + 2), GetLe16(f + 4), GetLe16(f + 6), GetLe32(f + 8)};
}

// Executables and update packages stay far below this.
constexpr std::uint64_t kMaxScannedFileBytes = 1ull << 30;

}  // namespace

FileVersionInfo OwnFileVersion() { return DecodeStamp(kStamp); }

const std::uint8_t* VersionStampMarker() { return kStamp; }

bool FindVersionStamp(const std::uint8_t* data, std::size_t size, FileVersionInfo* info) {
  if (data == nullptr || info == nullptr) return false;
  const std::uint8_t* end = data + size;
  const std::uint8_t* p = std::search(data, end, kStamp, kStamp + kVersionStampMarkerBytes);
  // A marker too close to the end is a cut-short file, not a version.
  if (p == end || static_cast<std::size_t>(end - p) < kVersionStampBytes) return false;
  *info = DecodeStamp(p);
  return true;
}

bool ReadVersionStamp(const std::string& path, FileVersionInfo* info) {
  std::string error;
  const auto bytes = ReadWholeFile(path, &error, kMaxScannedFileBytes);
  if (!bytes) {
    TracePrint("ERROR: Unable to read the version of '%s': %s", path.c_str(), error.c_str());
    return false;
  }
  if (!FindVersionStamp(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), info)) {
    TracePrint("ERROR: '%s' carries no version stamp", path.c_str());
    return false;
  }
  return true;
}

}  // namespace orun
