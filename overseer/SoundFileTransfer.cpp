/*
 * Carries sound file names and contents between the administration messages' byte layout and the
 * UTF-8 strings and files used locally. Names cross the wire as fixed-width, zero-padded UTF-16
 * fields, so the parser stops at the first zero and the builder leaves at least one. The list
 * parser tolerates short payloads by returning fewer names, whereas the upload builder reports
 * failure through its result, and its block is complete only on Ready.
 */
#include "overseer/SoundFileTransfer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/base/LittleEndian.h"
#include "common/net/AdministrationMessages.h"
#include "common/net/MessageCatalogue.h"
#include "platform/Text.h"

namespace orun {

std::vector<std::string> ParseSoundFileList(const std::uint8_t* payload, std::size_t length) {
  std::vector<std::string> names;
  if (payload == nullptr || length < kAdminFileListHeadBytes) return names;
  const std::size_t announced = GetLe16(payload);
  // Whole entries only: the division drops a partial last one, so 5 announced with bytes for 2 and
  // a half gives 2 names.
  const std::size_t held = (length - kAdminFileListHeadBytes) / kAdminFileListEntryBytes;
  for (std::size_t i = 0; i < announced && i < held; ++i) {
    const std::uint8_t* entry = payload + kAdminFileListHeadBytes + i * kAdminFileListEntryBytes;
    char16_t units[kAdminFileNameUnits];
    std::memcpy(units, entry, sizeof units);
    // A name that fills its field has no zero, so the field's width ends the scan too.
    std::size_t n = 0;
    while (n < kAdminFileNameUnits && units[n] != 0) ++n;
    names.push_back(Utf16ToUtf8(std::u16string_view(units, n)));
  }
  return names;
}

std::string SoundFileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; counting the others counts code points, so
  // "é" (C3 A9) adds 1.
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

SoundUpload BuildSoundFileUpload(const std::string& path, std::string_view name, std::vector<std::uint8_t>& block) {
  // Opened at the end so that tellg gives the size before anything is allocated or read.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return SoundUpload::Unreadable;
  const std::streamoff size = file.tellg();
  if (size < 0) return SoundUpload::Unreadable;
  if (static_cast<std::uint64_t>(size) > kMaxSoundUploadBytes) return SoundUpload::TooLarge;
  block.assign(sizeof(AdminFileUploadHead) + static_cast<std::size_t>(size), 0);
  file.seekg(0);
  if (size > 0 && !file.read(reinterpret_cast<char*>(block.data() + sizeof(AdminFileUploadHead)), size))
    return SoundUpload::Unreadable;
  AdminFileUploadHead head{};
  const std::u16string wide = Utf8ToUtf16(name);
  // The last unit stays zero from head{}, so a longer name is cut and still terminated.
  std::memcpy(head.fileName, wide.data(), std::min(wide.size(), std::size_t{kAdminFileNameUnits - 1}) * 2);
  head.fileBytes = static_cast<std::uint32_t>(size);
  std::memcpy(block.data(), &head, sizeof head);
  return SoundUpload::Ready;
}

}  // namespace orun
