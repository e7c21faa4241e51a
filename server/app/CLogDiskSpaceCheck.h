#pragma once
// Turns file logging off when the disk of the data folder runs short and on
// again once there is room: off below 100,000,000 free bytes, on above
// 1,000,000,000; between the two nothing changes, so logging does not flap.
// Turning it on opens a new debug log; activity lines go on into the
// activity log file of the last preparation pass.
//
// Threads: application thread only (every running pass).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orun {

class CLogDiskSpaceCheck {
 public:
  static constexpr std::uint64_t kDisableBelowBytes = 100000000;
  static constexpr std::uint64_t kEnableAboveBytes = 1000000000;

  using FreeBytesFunction = std::function<std::optional<std::uint64_t>(const std::string& path)>;
  // nullptr asks the file system.
  explicit CLogDiskSpaceCheck(FreeBytesFunction freeBytes = nullptr);

  void Check(const std::string& programFolder);

 private:
  FreeBytesFunction m_freeBytes;
};

}  // namespace orun
