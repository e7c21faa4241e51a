/*
 * Maps colour numbers 0 to 7 and file numbers 0 to 2 onto the fields of a user-interface settings
 * record. Both colour accessors go through one lookup that returns a member pointer or nullptr, so
 * the numbering lives in a single switch; the file accessors index the files array after a range
 * check.
 */
#include "common/records/UserInterfaceColors.h"

namespace orun {

std::uint32_t tagUserInterfaceSettings::*UserInterfaceColorField(int colour) {
  using S = tagUserInterfaceSettings;
  switch (colour) {
    case 0: return &S::bottomBorderBackgroundColor;
    case 1: return &S::selectorWindowBackgroundColor;
    case 2: return &S::normalTextForegroundColor;
    case 3: return &S::normalTextBackgroundColor;
    case 4: return &S::illuminatedTextForegroundColor;
    case 5: return &S::illuminatedTextBackgroundColor;
    case 6: return &S::disabledTextForegroundColor;
    case 7: return &S::disabledTextBackgroundColor;
    default: return nullptr;
  }
}

bool GetUserInterfaceColor(const tagUserInterfaceSettings& settings, int colour, std::uint32_t& argb) {
  const auto field = UserInterfaceColorField(colour);
  // For an unknown number argb keeps its old value, so the caller has to check the result.
  if (field) argb = LoadField(settings, field);
  return field != nullptr;
}

bool SetUserInterfaceColor(tagUserInterfaceSettings& settings, int colour, std::uint32_t argb) {
  const auto field = UserInterfaceColorField(colour);
  if (field) StoreField(settings, field, argb);
  return field != nullptr;
}

bool GetUserInterfaceFile(const tagUserInterfaceSettings& settings, int file, std::string& name,
                          std::uint16_t& checksum) {
  if (file < 0 || file >= kUserInterfaceFileCount) return false;
  name = WideFieldToUtf8(settings.files[file].fileName);
  checksum = settings.files[file].checksum;
  return true;
}

bool SetUserInterfaceFile(tagUserInterfaceSettings& settings, int file, std::string_view name,
                          std::uint16_t checksum) {
  if (file < 0 || file >= kUserInterfaceFileCount) return false;
  SetWideField(settings.files[file].fileName, name);
  // Stored as given and not computed from the file, so the caller must pass the checksum that
  // belongs to this name.
  settings.files[file].checksum = checksum;
  return true;
}

}  // namespace orun
