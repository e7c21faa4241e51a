/*
 * Derives display texts and comparisons for labels from the label table, without changing it.
 * Unknown labels yield a fallback text instead of an error, so list code can call these for any
 * number.
 */
#include "overseer/ConsoleLabelTexts.h"

#include <algorithm>
#include <cctype>

#include "client/LabelTypeNames.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleLabelTable.h"

namespace orun {
namespace {

std::u16string DescriptionUnits(const CConsoleLabelTable& labels, int label) {
  const tagLabelInfo* record = labels.GetLabelRecord(label);
  if (record == nullptr) return u"<Invalid>";
  // The string copies the characters because the copied field is a temporary that ends with this
  // statement.
  return std::u16string(CopyWideField(record->description).View());
}

}  // namespace

std::string TalkListenName(const CConsoleLabelTable& labels, int label) { return labels.GetLabelText(label, 0, false); }

std::string LabelTypeText(const CConsoleLabelTable& labels, int label) {
  LabelIdentity identity;
  if (!labels.GetLabelIdentity(label, identity)) return kInvalidLabelTypeText;
  return GetLabelTypeName(identity.category, identity.kind, identity.clientType, true);
}

const char* YesNoText(bool yes) { return yes ? "Yes" : "No"; }

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The cast matters: tolower is undefined for negative values other than EOF, which bytes above
    // 127 would be where char is signed.
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  // With an equal common part the shorter text comes first: "Ab" against "abc" gives -1.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareDescriptions(const CConsoleLabelTable& labels, int a, int b) {
  return DescriptionUnits(labels, a).compare(DescriptionUnits(labels, b));
}

std::string StorableText(std::string_view text) {
  std::string stored(text);
  std::replace(stored.begin(), stored.end(), '"', '\'');
  return stored;
}

bool IsSelectorNameTaken(const CConsoleLabelTable& labels, std::string_view name, int skipLabel,
                         bool localClientsOnly) {
  // The walk starts before the first label; GetNextLabel advances label itself, so continue can't
  // loop on one entry.
  std::int16_t label = -1;
  while (localClientsOnly ? labels.GetNextLabel(label, kKindClient, 0) >= 0 : labels.GetNextLabel(label) >= 0) {
    if (label == skipLabel) continue;
    if (TalkListenName(labels, label) == name || labels.GetLabelText(label, kLabelTextListenOnly, false) == name)
      return true;
  }
  return false;
}

}  // namespace orun
