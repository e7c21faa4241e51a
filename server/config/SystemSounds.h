#pragma once
// The system sounds: ids carried by the connect/disconnect sound settings and
// the sound messages, and the files of the server's sound folder they name.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orun {

struct SystemSoundRow {
  std::uint32_t id;
  const char* fileName;
};

constexpr std::uint16_t kClientConnectSoundId = 12;
constexpr std::uint16_t kClientDisconnectSoundId = 13;

// The 30 rows and the end row {0, ""}.
std::span<const SystemSoundRow> SystemSoundTable();
// The file name of the first row with the id; empty when none has it.
std::string GetSystemSoundFileName(std::uint32_t id);
// The id of the file name (exact, case matters); 0 when none has it.
std::uint32_t GetSystemSoundId(std::string_view fileName);

}  // namespace orun
