/*
 * Sums the bytes of files in a folder and checks that a name stands for one. Both file functions
 * pass the name through SafeFileName before joining it to the folder; the check also demands that
 * this left the name unchanged, while the sum goes on with the reduced name.
 */
#include "server/config/FileChecksum.h"

#include "platform/File.h"

namespace orun {
namespace {
// Sound and graphics files are small; anything larger is not summed.
constexpr std::uint64_t kMaxSummedBytes = 64ull * 1024 * 1024;
}  // namespace

std::uint16_t ByteSum16(std::string_view bytes) {
  std::uint32_t sum = 0;
  // Unsigned char keeps bytes from 0x80 up from counting as negative. 258 bytes of 0xFF add up to
  // 65790, which the final cast reduces to 254.
  for (unsigned char c : bytes) sum += c;
  return static_cast<std::uint16_t>(sum);
}

namespace {
std::string InFolder(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}
}  // namespace

bool IsFileInFolder(const std::string& folder, std::string_view fileName) {
  const std::string name = SafeFileName(fileName);
  return !name.empty() && name == fileName && FileExists(InFolder(folder, name));
}

std::uint16_t FileByteSum16(const std::string& folder, std::string_view fileName) {
  const std::string name = SafeFileName(fileName);
  if (name.empty()) return 0;
  const auto bytes = ReadWholeFile(InFolder(folder, name), nullptr, kMaxSummedBytes);
  return bytes ? ByteSum16(*bytes) : 0;
}

}  // namespace orun
