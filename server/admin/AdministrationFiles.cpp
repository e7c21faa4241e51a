/*
 * Lists a folder's files as fixed-size UTF-16 name entries for a console, and writes a file that a
 * console sends into a folder. Names are UTF-8 on the file system side and are converted at this
 * border. A folder that cannot be read gives an empty list, not an exception.
 */
#include "server/admin/AdministrationFiles.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/base/DataFile.h"
#include "common/base/LittleEndian.h"
#include "common/log/Trace.h"
#include "common/net/AdministrationMessages.h"
#include "common/net/MessageCatalogue.h"
#include "platform/Text.h"
#include "server/config/SystemSounds.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceOverseerHandler);

}  // namespace

BuiltPayload BuildAdminFileList(const std::string& folder, AdminFileFolder kind, const char* name) {
  BuiltPayload list;
  const std::uint32_t capacity = kAdminFileListHeadBytes + kMaxAdminFileListNames * kAdminFileListEntryBytes;
  // Room for a full list, zero-filled so that the space behind each copied name is zero; the
  // length is cut to the used entries at the end.
  list.bytes.reset(new std::uint8_t[capacity]());
  std::uint16_t count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (count == kMaxAdminFileListNames) break;
    std::error_code typeError;
    // A separate error code: a file that cannot be examined is skipped without ending the walk.
    if (!it->is_regular_file(typeError)) continue;
    const std::string file = it->path().filename().string();
    if (kind == AdminFileFolder::Sound && GetSystemSoundId(file) != 0) continue;
    const std::u16string wide = Utf8ToUtf16(file);
    // A name that changes on the way to UTF-16 and back was not valid UTF-8. With the limit of 20
    // units, a name of 21 is left out.
    if (Utf16ToUtf8(wide) != file || wide.size() >= static_cast<std::size_t>(kAdminFileNameUnits)) {
      TraceWarning(kTrace, "[%s]: ***WARNING*** File '%s' left out of the list: its name does not fit", name,
                   Utf16ToUtf8(wide).c_str());
      continue;
    }
    std::memcpy(list.bytes.get() + kAdminFileListHeadBytes + count * kAdminFileListEntryBytes, wide.data(),
                wide.size() * sizeof(char16_t));
    ++count;
  }
  PutLe16(list.bytes.get(), count);
  list.length = kAdminFileListHeadBytes + count * kAdminFileListEntryBytes;
  return list;
}

bool StoreAdminFileUpload(const std::string& folder, const std::uint8_t* payload, std::size_t length,
                          const char* name) {
  AdminFileUploadHead head;
  if (payload == nullptr || length < sizeof head) return false;
  std::memcpy(&head, payload, sizeof head);
  // One unit longer than the field and zeroed, so a name that fills the field is still terminated.
  char16_t field[kAdminFileNameUnits + 1] = {};
  std::memcpy(field, head.fileName, sizeof head.fileName);
  const std::string file = FieldToUtf8(field, kAdminFileNameUnits + 1);
  for (char c : file) {
    // Without the cast, a UTF-8 byte such as 0xC3 could be negative as a char and pass for a
    // control character.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      TraceWarning(kTrace, "[%s]: ***WARNING*** File upload refused: a control character in its name", name);
      return false;
    }
  }
  if (head.fileBytes == 0) return true;
  // The subtraction cannot wrap, because a payload shorter than the head was refused above.
  if (head.fileBytes != length - sizeof head) return false;
  if (DataFilePath(folder, file).empty()) {
    TraceWarning(kTrace, "[%s]: ***WARNING*** File upload refused: '%s' is not a plain file name", name, file.c_str());
    return false;
  }
  if (!WriteDataFile(file, folder, head.fileBytes, payload + sizeof head)) {
    TraceError(kTrace, "[%s]: ***ERROR*** File upload of '%s' could not be written", name, file.c_str());
    return false;
  }
  return true;
}

}  // namespace orun
