/*
 * Unpacks a counted list of fixed-size name fields from a received payload into UTF-8 strings.
 */
#include "overseer/AdminFileList.h"

#include <cstring>

#include "common/net/AdministrationMessages.h"
#include "common/net/MessageCatalogue.h"
#include "platform/Text.h"

namespace orun {

bool ReadAdminFileList(const std::uint8_t* payload, std::size_t bytes, std::vector<std::string>& names) {
  names.clear();
  if (payload == nullptr || bytes < kAdminFileListHeadBytes) return false;
  std::uint16_t count = 0;
  std::memcpy(&count, payload, sizeof count);
  // Checked before the first name is read, so the loop cannot run past the payload; a count of 0
  // passes and gives an empty list.
  if (count > kMaxAdminFileListNames || bytes < kAdminFileListHeadBytes + std::size_t{count} * kAdminFileListEntryBytes)
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    char16_t name[kAdminFileNameUnits];
    // Copied out because the payload need not be aligned for char16_t.
    std::memcpy(name, payload + kAdminFileListHeadBytes + i * kAdminFileListEntryBytes, sizeof name);
    names.push_back(FieldToUtf8(name, kAdminFileNameUnits));
  }
  return true;
}

}  // namespace orun
