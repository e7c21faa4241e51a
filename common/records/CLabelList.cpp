/*
 * Reads and edits the fields of label records, each found through FindRecord. The record setters
 * go through EditRecord, which decides whether OnLabelChanged is called; getters return false or a
 * placeholder text when the label has no record. Names are stored as fixed wide fields and handed
 * out as UTF-8, with fallbacks from one name to another where a caller asks for a usable text.
 */
#include "common/records/CLabelList.h"

#include <cstring>

#include "common/records/LabelNames.h"
#include "common/records/RecordFields.h"

namespace orun {
namespace {

constexpr const char kNoLabelText[] = "NO LABEL";
constexpr const char kInvalidText[] = "<Invalid>";

// AssociatedFourwire leaves the switch and takes the return at the end, which gives every path a
// valid field pointer.
std::int16_t tagLabelInfo::*LinkField(LabelLink link) {
  switch (link) {
    case LabelLink::SelectorAssignmentsTemplate: return &tagLabelInfo::selectorAssignmentsTemplate;
    case LabelLink::AudioSettingsTemplate: return &tagLabelInfo::audioSettingsTemplate;
    case LabelLink::ClientOptionsTemplate: return &tagLabelInfo::clientOptionsTemplate;
    case LabelLink::AssociatedFourwire: break;
  }
  return &tagLabelInfo::associatedFourwire;
}

bool IsRestrictionBit(int bit) { return bit >= 0 && bit <= 3; }

}  // namespace

// Runs edit on the label's record in place. A report needs three things: report is true, edit
// returns true and the record's bytes differ from the copy taken before. The result only says
// whether the record was found, so a setter returns true even when the value was already there.
template <typename Edit>
bool CLabelList::EditRecord(int label, bool report, Edit edit) {
  tagLabelInfo* record = FindRecord(label);
  if (!record) return false;
  // Reported only when the record really changed: a value set again as it
  // was (a body sent back as it was read) changes nothing, not even the time
  // of the last edit.
  const tagLabelInfo before = *record;
  // The edit must stand first: it has to run in all cases, and the comparison is only meaningful
  // after it. An edit that returns false has still stored its value.
  const bool changed = edit(*record) && std::memcmp(&before, record, sizeof before) != 0;
  if (report && changed) OnLabelChanged(record->labelId);
  return true;
}

bool CLabelList::SetSystemCategory(int label, std::uint8_t category) {
  // Returning false from the edit keeps the change silent. The same holds for the system index,
  // kind and number below, so a caller that needs OnLabelChanged after changing them must see to
  // it itself.
  return EditRecord(label, false, [&](tagLabelInfo& r) { r.systemType = category; return false; });
}

bool CLabelList::SetSystemIndex(int label, std::uint8_t systemIndex) {
  return EditRecord(label, false, [&](tagLabelInfo& r) { r.systemIndex = systemIndex; return false; });
}

bool CLabelList::SetLabelKind(int label, std::uint8_t kind) {
  return EditRecord(label, false, [&](tagLabelInfo& r) { r.labelCategory = kind; return false; });
}

bool CLabelList::SetLabelNumber(int label, std::int16_t number) {
  return EditRecord(label, false, [&](tagLabelInfo& r) { r.labelIndex = number; return false; });
}

bool CLabelList::SetClientType(int label, std::uint8_t clientType) {
  // Returning true leaves the decision to the byte comparison in EditRecord: setting the same type
  // again reports nothing.
  return EditRecord(label, true, [&](tagLabelInfo& r) { r.labelType = clientType; return true; });
}

bool CLabelList::GetClientType(int label, std::uint8_t& clientType) const {
  const tagLabelInfo* r = FindRecord(label);
  if (r) clientType = r->labelType;
  return r != nullptr;
}

bool CLabelList::SetDescription(int label, std::string_view text) {
  return EditRecord(label, false, [&](tagLabelInfo& r) { SetWideField(r.description, text); return false; });
}

bool CLabelList::SetSelectorNames(int label, int mask, std::string_view text) {
  return EditRecord(label, true, [&](tagLabelInfo& r) {
    // The two bits are tested independently, so a mask with both writes the same text to both
    // names under one report. A mask with neither stores nothing but still returns true for a
    // known label.
    if (mask & kSelectorNameMain) SetWideField(r.selectorName, text);
    if (mask & kSelectorNameListenOnly) SetWideField(r.selectorNameListenOnly, text);
    return true;
  });
}

bool CLabelList::SetExternalNameLong(int label, std::string_view text) {
  return EditRecord(label, true, [&](tagLabelInfo& r) { SetWideField(r.externalNameLong, text); return true; });
}

bool CLabelList::SetExternalNameShort(int label, std::string_view text) {
  return EditRecord(label, true, [&](tagLabelInfo& r) { SetWideField(r.externalNameShort, text); return true; });
}

std::string CLabelList::GetLabelText(int label, int mode, bool fallback) const {
  const tagLabelInfo* r = FindRecord(label);
  if (!r) return kNoLabelText;
  // Without fallback the listen-only name is returned even when it is empty. With fallback an
  // empty one continues to the selector name, then the long and the short external name; the last
  // is returned as it is, so the text can still be empty.
  if (mode == kLabelTextListenOnly && (!fallback || !IsWideFieldEmpty(r->selectorNameListenOnly))) {
    return WideFieldToUtf8(r->selectorNameListenOnly);
  }
  if (!IsWideFieldEmpty(r->selectorName)) return WideFieldToUtf8(r->selectorName);
  if (!IsWideFieldEmpty(r->externalNameLong)) return WideFieldToUtf8(r->externalNameLong);
  return WideFieldToUtf8(r->externalNameShort);
}

std::string CLabelList::GetExternalNameLong(int label, bool generate) const {
  const tagLabelInfo* r = FindRecord(label);
  if (!r) return kNoLabelText;
  // Without generate the stored name is returned even when empty. With it the order is long name,
  // short name, a selector name of at most 8 characters, then a generated one: "STUDIO 1" (8)
  // would be taken, "STUDIO 12" (9) would not.
  if (!generate || !IsWideFieldEmpty(r->externalNameLong)) return WideFieldToUtf8(r->externalNameLong);
  if (!IsWideFieldEmpty(r->externalNameShort)) return WideFieldToUtf8(r->externalNameShort);
  // An empty selector name is no name to stand in: the generated one follows.
  if (const std::size_t length = WideFieldLength(r->selectorName); length > 0 && length <= 8) {
    return WideFieldToUtf8(r->selectorName);
  }
  // Chosen by the kind alone, whatever the system category.
  return GenerateExternalNameLong(r->labelCategory, r->systemIndex, r->labelIndex);
}

std::string CLabelList::GetExternalNameShort(int label, bool generate) const {
  const tagLabelInfo* r = FindRecord(label);
  if (!r) return kNoLabelText;
  if (!generate || !IsWideFieldEmpty(r->externalNameShort)) return WideFieldToUtf8(r->externalNameShort);
  // Only a selector name of at most 4 characters stands in, so "CAM1" is taken and "CAM10" is not.
  // The long external name is not tried, unlike the reverse case in GetExternalNameLong.
  if (const std::size_t length = WideFieldLength(r->selectorName); length > 0 && length <= 4) {
    return WideFieldToUtf8(r->selectorName);
  }
  // Short names are generated for local labels only; for other categories the result is empty.
  if (r->systemType != kSystemLocal) return {};
  return GenerateExternalNameShort(r->labelCategory, r->labelIndex);
}

std::string CLabelList::GetDescription(int label) const {
  const tagLabelInfo* r = FindRecord(label);
  return r ? WideFieldToUtf8(r->description) : kInvalidText;
}

bool CLabelList::GetSelectorAssignmentRestriction(int label, int bit, bool& on) const {
  // A bit outside 0..3 is treated like an unknown label: false, with on left untouched.
  const tagLabelInfo* r = IsRestrictionBit(bit) ? FindRecord(label) : nullptr;
  if (r) on = TestFlag(r->selectorAssignmentRestriction, static_cast<std::uint8_t>(1u << bit));
  return r != nullptr;
}

bool CLabelList::SetSelectorAssignmentRestriction(int label, int bit, bool on) {
  // Checked before the shift, because a negative bit cannot be shifted by and bit 9 would be cut
  // to a mask of 0. Bit 2 gives mask 4.
  if (!IsRestrictionBit(bit)) return false;
  return EditRecord(label, true, [&](tagLabelInfo& r) {
    const std::uint8_t old = r.selectorAssignmentRestriction;
    SetFlag(r.selectorAssignmentRestriction, static_cast<std::uint8_t>(1u << bit), on);
    return old != r.selectorAssignmentRestriction;
  });
}

bool CLabelList::GetLabelDisabled(int label, bool& disabled) const {
  const tagLabelInfo* r = FindRecord(label);
  if (r) disabled = TestFlag(r->flagsA, kLabelDisabled);
  return r != nullptr;
}

bool CLabelList::SetLabelDisabled(int label, bool disabled) {
  return EditRecord(label, true, [&](tagLabelInfo& r) {
    const std::uint8_t old = r.flagsA;
    SetFlag(r.flagsA, kLabelDisabled, disabled);
    return old != r.flagsA;
  });
}

bool CLabelList::GetLatchDisable(int label, bool& on) const {
  const tagLabelInfo* r = FindRecord(label);
  if (r) on = TestFlag(r->flagsA, kLatchDisable);
  return r != nullptr;
}

bool CLabelList::SetLatchDisable(int label, bool on) {
  // Shares flagsA with the disabled flag, but unlike SetLabelDisabled it changes the byte without
  // a report.
  return EditRecord(label, false, [&](tagLabelInfo& r) { SetFlag(r.flagsA, kLatchDisable, on); return false; });
}

bool CLabelList::GetLabelFlagB(int label, LabelFlagsB flag, bool& on) const {
  const tagLabelInfo* r = FindRecord(label);
  if (r) on = TestFlag(r->flagsB, flag);
  return r != nullptr;
}

bool CLabelList::SetLabelFlagB(int label, LabelFlagsB flag, bool on) {
  return EditRecord(label, false, [&](tagLabelInfo& r) { SetFlag(r.flagsB, flag, on); return false; });
}

bool CLabelList::GetOverseerPrivileges(int label, std::uint8_t& privileges) const {
  const tagLabelInfo* r = FindRecord(label);
  if (r) privileges = r->overseerPrivileges & 0x0F;
  return r != nullptr;
}

bool CLabelList::SetOverseerPrivileges(int label, std::uint8_t privileges) {
  return EditRecord(label, false, [&](tagLabelInfo& r) {
    // Replaces the low four bits and keeps the high four: a stored 0xA3 set to 0x15 becomes 0xA0 |
    // 0x05 = 0xA5, which the getter reads as 5.
    r.overseerPrivileges = static_cast<std::uint8_t>((r.overseerPrivileges & 0xF0) | (privileges & 0x0F));
    return false;
  });
}

bool CLabelList::GetSelectorTextColors(int label, std::uint32_t& foreground, std::uint32_t& background) const {
  const tagLabelInfo* r = FindRecord(label);
  if (r) {
    foreground = r->selectorTextForegroundColor;
    background = r->selectorTextBackgroundColor;
  }
  return r != nullptr;
}

bool CLabelList::SetSelectorTextColors(int label, std::uint32_t foreground, std::uint32_t background) {
  return EditRecord(label, true, [&](tagLabelInfo& r) {
    r.selectorTextForegroundColor = foreground;
    r.selectorTextBackgroundColor = background;
    return true;
  });
}

bool CLabelList::GetLabelLink(int label, LabelLink link, std::int16_t& labelId) const {
  const tagLabelInfo* r = FindRecord(label);
  if (r) labelId = LoadField(*r, LinkField(link));
  return r != nullptr;
}

bool CLabelList::SetLabelLink(int label, LabelLink link, std::int16_t labelId) {
  // The id is stored as given, without a check that such a label exists, and without a report.
  return EditRecord(label, false, [&](tagLabelInfo& r) { StoreField(r, LinkField(link), labelId); return false; });
}

bool CLabelList::GetRtsAlphaFunction(int label, std::uint16_t& index, std::uint8_t& type) const {
  const tagLabelInfo* r = FindRecord(label);
  if (!r) return false;
  index = r->rtsAlphaFunctionIndex;
  type = r->rtsAlphaFunctionType;
  // False has two meanings here: an unknown label, with the outputs untouched, or a label lacking
  // a type or an index, with both outputs filled in.
  return type != kNoRtsAlphaType && index != kNoRtsAlphaIndex;
}

bool CLabelList::SetRtsAlphaFunctionIndex(int label, std::uint16_t index) {
  // Index and type are set by separate calls, each with its own report. Until both hold a real
  // value, GetRtsAlphaFunction returns false.
  return EditRecord(label, true, [&](tagLabelInfo& r) { r.rtsAlphaFunctionIndex = index; return true; });
}

bool CLabelList::SetRtsAlphaFunctionType(int label, std::uint8_t type) {
  return EditRecord(label, true, [&](tagLabelInfo& r) { r.rtsAlphaFunctionType = type; return true; });
}

}  // namespace orun
