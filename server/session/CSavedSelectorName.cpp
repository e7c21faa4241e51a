/*
 * Holds a single name: Save overwrites an earlier one that was not restored, and Restore goes
 * through UTF-8 to write it back.
 */
#include "server/session/CSavedSelectorName.h"

#include <algorithm>
#include <iterator>

#include "platform/Text.h"
#include "common/records/CLabelList.h"

namespace orun {

bool CSavedSelectorName::Save(const CLabelList& labels, int label) {
  const tagLabelInfo* record = labels.GetLabelRecord(label);
  if (!record) return false;
  std::copy(std::begin(record->selectorName), std::end(record->selectorName), std::begin(m_name));
  // Ends the text even if the record fills its whole field.
  m_name[std::size(m_name) - 1] = u'\0';
  // Raised after the copy with release, so whoever sees IsSaved true also sees the complete name.
  m_saved.store(true, std::memory_order_release);
  return true;
}

bool CSavedSelectorName::Restore(CLabelList& labels, int label) {
  if (!IsSaved()) return false;
  labels.SetSelectorNames(label, kSelectorNameMain, FieldToUtf8(m_name, std::size(m_name)));
  m_saved.store(false, std::memory_order_release);
  return true;
}

}  // namespace orun
