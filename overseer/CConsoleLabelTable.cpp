/*
 * Answers the console windows' label questions on top of the shared label list. The getters look
 * up the record for a key and copy one field out, leaving the output alone when there is no
 * record. The client-type tests all go through ClientTypeOf and hand its result to the shared type
 * predicates.
 */
#include "overseer/CConsoleLabelTable.h"

#include "client/LabelTypeNames.h"
#include "common/records/ClientTypes.h"

namespace orun {

std::int16_t CConsoleLabelTable::InsertLabel(int category, int systemIndex, int kind, int number, int labelId) {
  // Only the sign of the result counts: a negative one becomes kNoLabel, otherwise the caller's
  // own labelId is returned.
  return CreateLabelWithId(category, systemIndex, kind, number, labelId) < 0 ? kNoLabel
                                                                              : static_cast<std::int16_t>(labelId);
}

std::int16_t CConsoleLabelTable::GetNextLabel(std::int16_t& key, int kind, int systemIndex) const {
  // The final true asks for the walk over every label, starting from the first local system's
  // clients; systemIndex is not used here.
  if (kind < 0) return GetNextLabel(key, kSystemLocal, 0, kKindClient, true);
  // Only the local kinds have a number table of their own to stay in.
  if (kind > kKindFixedGroup) {
    // The key is reset as well as the result, so a loop testing either one ends at once.
    key = kNoLabel;
    return kNoLabel;
  }
  return GetNextLabel(key, kSystemLocal, systemIndex, kind, false);
}

bool CConsoleLabelTable::GetLabelKind(int key, std::uint8_t& kind) const {
  const tagLabelInfo* record = FindRecord(key);
  if (record) kind = record->labelCategory;
  return record != nullptr;
}

bool CConsoleLabelTable::GetSystemCategory(int key, std::uint8_t& category) const {
  const tagLabelInfo* record = FindRecord(key);
  if (record) category = record->systemType;
  return record != nullptr;
}

bool CConsoleLabelTable::GetLabelNumber(int key, std::int16_t& number) const {
  const tagLabelInfo* record = FindRecord(key);
  if (record) number = record->labelIndex;
  return record != nullptr;
}

bool CConsoleLabelTable::SetAssignmentRestriction(int key, int bit, bool on) {
  bool old = false;
  // The old bit is read before the write, and a failed read leaves without writing. A false result
  // therefore means either that the bit was off or that the key or bit is unknown.
  if (!GetSelectorAssignmentRestriction(key, bit, old)) return false;
  SetSelectorAssignmentRestriction(key, bit, on);
  return old;
}

std::string CConsoleLabelTable::GetRtsAlphaFunctionTypeName(int type) {
  // The qualifier is needed: the member of the same name hides the namespace function and takes
  // only one argument.
  return orun::GetRtsAlphaFunctionTypeName(type, false);
}

int CConsoleLabelTable::ClientTypeOf(int key) const {
  const tagLabelInfo* record = FindRecord(key);
  // -1 lies outside the client type ranges, which makes the tests below false for an unknown key.
  return record ? record->labelType : -1;
}

bool CConsoleLabelTable::IsPanelClient(int key) const { return IsPanelType(ClientTypeOf(key)); }
bool CConsoleLabelTable::IsPortlinkClient(int key) const { return IsPortlinkType(ClientTypeOf(key)); }
bool CConsoleLabelTable::IsFourWireInterface(int key) const { return IsFourWireType(ClientTypeOf(key)); }
bool CConsoleLabelTable::IsRtsTrunkClient(int key) const { return IsRtsTrunkType(ClientTypeOf(key)); }
bool CConsoleLabelTable::IsSipClient(int key) const { return IsSipType(ClientTypeOf(key)); }
bool CConsoleLabelTable::IsRtspClient(int key) const { return IsRtspType(ClientTypeOf(key)); }

}  // namespace orun
