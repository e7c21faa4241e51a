#pragma once
// The server's debug filter words as the console edits them: the five
// fields of a trace code, packed and unpacked, the texts of a word's row and
// the choices of the edit window. A field of all ones means "all".
//
// Threads: the user-interface thread (the store is read).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orun {

class CConsoleStore;

struct DebugFilterFields {
  static constexpr std::uint32_t kAllTargets = 7, kAllCategories = 1023, kAllSubcategories = 63,
                                 kAllIdentifiers = 1023;
  std::uint32_t type = 3;  // DETAIL
  std::uint32_t target = kAllTargets;
  std::uint32_t category = kAllCategories;
  std::uint32_t subcategory = kAllSubcategories;
  std::uint32_t identifier = kAllIdentifiers;

  bool operator==(const DebugFilterFields&) const = default;
  // Every field inside its bits, so none spills into the next.
  bool IsValid() const;
};

// Bit 31 set, type 29-30, target 26-28, category 16-25, subcategory 10-15,
// identifier 0-9. The defaults give 0xFFFFFFFF.
std::uint32_t PackDebugFilterWord(const DebugFilterFields& fields);
DebugFilterFields UnpackDebugFilterWord(std::uint32_t word);

struct DebugFilterRow {
  std::string type, target, category, subcategory, identifier;
};
// "ALL" for subcategory 63 and identifier 1023, "All" for target 7 and
// category 1023; the identifier by the login name of that client index.
DebugFilterRow MakeDebugFilterRow(std::uint32_t word, CConsoleStore& store);

// A choice's text and value.
using DebugFilterChoices = std::vector<std::pair<std::string, std::uint32_t>>;
DebugFilterChoices DebugFilterTypeChoices();
DebugFilterChoices DebugFilterTargetChoices();
DebugFilterChoices DebugFilterCategoryChoices();
// Every label of the store in its order with its name and number (numbers
// that do not fit the identifier's bits are left out), then "All".
DebugFilterChoices DebugFilterIdentifierChoices(const CConsoleStore& store);
// The subcategory edit's text: "All" for 63, else the number; and back
// (false for anything but "All" or a number 0-63).
std::string SubcategoryText(std::uint32_t subcategory);
bool ReadSubcategoryText(const std::string& text, std::uint32_t& subcategory);

}  // namespace orun
