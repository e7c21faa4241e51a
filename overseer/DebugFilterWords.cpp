/*
 * Converts debug filter words between their packed form, their separate fields and the texts shown
 * for them. Rows are made by unpacking a word and naming each field. The choice lists pair each
 * text with the field value it stands for, so a selection can be put straight into
 * DebugFilterFields and packed again.
 */
#include "overseer/DebugFilterWords.h"

#include <cstdlib>

#include "common/log/TraceCode.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleStore.h"

namespace orun {
namespace {

// Targets 5 and 6 fit the three bits and pass IsValid, but the choices don't offer them.
constexpr std::uint32_t kTargetNames = 5;

}  // namespace

bool DebugFilterFields::IsValid() const {
  return type <= 3 && target <= kAllTargets && category <= kAllCategories && subcategory <= kAllSubcategories &&
         identifier <= kAllIdentifiers;
}

std::uint32_t PackDebugFilterWord(const DebugFilterFields& f) {
  // Masking keeps an oversized value out of its neighbours but silently drops its upper bits, so
  // IsValid has to be asked beforehand. Type 1, target 2, category 5, subcategory 3 and identifier
  // 7 give 0xA8050C07.
  return 0x80000000u | (f.type & 0x3) << 29 | (f.target & 0x7) << 26 | (f.category & 0x3FF) << 16 |
         (f.subcategory & 0x3F) << 10 | (f.identifier & 0x3FF);
}

DebugFilterFields UnpackDebugFilterWord(std::uint32_t word) {
  return {TraceTypeOf(word), TraceTargetOf(word), TraceCategoryOf(word), TraceSubcategoryOf(word),
          TraceIdentifierOf(word)};
}

DebugFilterRow MakeDebugFilterRow(std::uint32_t word, CConsoleStore& store) {
  const DebugFilterFields f = UnpackDebugFilterWord(word);
  DebugFilterRow row;
  row.type = TraceTypeName(f.type);
  row.target = f.target == DebugFilterFields::kAllTargets ? "All" : TraceTargetName(f.target);
  row.category = f.category == DebugFilterFields::kAllCategories ? "All" : TraceCategoryName(f.category);
  row.subcategory = f.subcategory == DebugFilterFields::kAllSubcategories ? "ALL" : std::to_string(f.subcategory);
  if (f.identifier == DebugFilterFields::kAllIdentifiers) {
    // Without credentials for this index the identifier cell stays empty.
    row.identifier = "ALL";
  } else if (const tagClientCredentials* credentials = store.GetClientCredentials(static_cast<int>(f.identifier))) {
    row.identifier = WideFieldToUtf8(credentials->loginName);
  }
  return row;
}

DebugFilterChoices DebugFilterTypeChoices() {
  DebugFilterChoices choices;
  for (std::uint32_t type = 0; type < 4; ++type) choices.emplace_back(TraceTypeName(type), type);
  return choices;
}

DebugFilterChoices DebugFilterTargetChoices() {
  DebugFilterChoices choices;
  for (std::uint32_t target = 0; target < kTargetNames; ++target) choices.emplace_back(TraceTargetName(target), target);
  choices.emplace_back("All", DebugFilterFields::kAllTargets);
  return choices;
}

DebugFilterChoices DebugFilterCategoryChoices() {
  DebugFilterChoices choices;
  for (std::uint32_t category = 0; category < kTraceCategoryCount; ++category)
    choices.emplace_back(TraceCategoryName(category), category);
  choices.emplace_back("All", DebugFilterFields::kAllCategories);
  return choices;
}

DebugFilterChoices DebugFilterIdentifierChoices(const CConsoleStore& store) {
  DebugFilterChoices choices;
  std::int16_t key = -1;
  // GetNextLabel moves key forward from -1 until it returns a negative value.
  while (store.GetNextLabel(key) >= 0) {
    std::int16_t number = -1;
    // The negative test comes before the cast, which would turn -1 into a huge number. The value
    // 1023 is left out too, since it means "All"; 1022 is the highest number offered.
    if (!store.GetLabelNumber(key, number) || number < 0 ||
        static_cast<std::uint32_t>(number) >= DebugFilterFields::kAllIdentifiers)
      continue;
    choices.emplace_back(store.GetLabelText(key, 0, true), static_cast<std::uint32_t>(number));
  }
  choices.emplace_back("All", DebugFilterFields::kAllIdentifiers);
  return choices;
}

std::string SubcategoryText(std::uint32_t subcategory) {
  return subcategory == DebugFilterFields::kAllSubcategories ? "All" : std::to_string(subcategory);
}

bool ReadSubcategoryText(const std::string& text, std::uint32_t& subcategory) {
  if (text == "All") {
    subcategory = DebugFilterFields::kAllSubcategories;
    return true;
  }
  // At most two digits reach atoi, so it can't overflow. "07" reads as 7, while "-1", "ALL" and
  // "100" are refused here, and "64" by the range test below. On refusal the caller's subcategory
  // is unchanged.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const auto value = static_cast<std::uint32_t>(std::atoi(text.c_str()));
  if (value > DebugFilterFields::kAllSubcategories) return false;
  subcategory = value;
  return true;
}

}  // namespace orun
