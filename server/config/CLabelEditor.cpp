/*
 * Stores received label records and keeps a client's other records in step with them.
 * SetLabelRecord lays the received bytes over a copy of the existing record, checks the merged
 * result, then creates the label or renews an existing client's records, and writes and reports
 * the label record last. That order is needed because the class and template steps compare the new
 * record with the old one still in the store. Deletion clears the selector entries that show the
 * label before the label itself goes.
 */
#include "server/config/CLabelEditor.h"

#include <cstring>

#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "common/log/Trace.h"
#include "common/records/BlockCheck.h"
#include "common/records/CClientOptionsTable.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CSelectorEditor.h"
#include "server/config/LocalClients.h"

namespace orun {
namespace {

bool IsLocalClientRecord(const tagLabelInfo& r) {
  return r.systemType == kSystemLocal && r.systemIndex == 0 && r.labelCategory == kKindClient;
}

// The type is not part of the identity: a record may change the type of an existing client but
// cannot move the label to another kind or number.
bool SameIdentity(const tagLabelInfo& a, const tagLabelInfo& b) {
  return a.systemType == b.systemType && a.systemIndex == b.systemIndex && a.labelCategory == b.labelCategory &&
         a.labelIndex == b.labelIndex;
}

// A type moves into another class when it becomes a panel, a SIP device or
// an RTSP source and was not one before; a move into Portlink never counts.
bool MovesIntoAnotherClass(int oldType, int newType) {
  return (IsPanelType(newType) && !IsPanelType(oldType)) || (IsSipType(newType) && !IsSipType(oldType)) ||
         (IsRtspType(newType) && !IsRtspType(oldType));
}

}  // namespace

int CLabelEditor::LabelIdFor(int label, const tagLabelInfo& incoming) const {
  // An id in range is taken as it stands even when no label has it yet, which is how a new label
  // gets a chosen id.
  if (IsLabelIdInRange(label)) return label;
  if (const std::int16_t existing = m_config.ResolveLabelId(label); existing != kNoLabel) return existing;
  // A new client addressed by its index: the record must describe that client.
  const bool describesClient = IsClientIndex(label) && IsLocalClientRecord(incoming) && incoming.labelIndex == label;
  // Example: for client index 5 without a label, the record must be a local client with labelIndex
  // 5, and the id it carries becomes the id of the new label.
  return describesClient && IsLabelIdInRange(incoming.labelId) ? incoming.labelId : kNoLabel;
}

bool CLabelEditor::IsIdentityAcceptable(const tagLabelInfo& incoming, const tagLabelInfo* existing) const {
  if (existing) return SameIdentity(incoming, *existing);
  // A new label may not take an identity another label holds.
  return m_config.GetLabelId(incoming.systemType, incoming.systemIndex, incoming.labelCategory, incoming.labelIndex) ==
         kNoLabel;
}

bool CLabelEditor::SetLabelRecord(int label, const void* block, std::size_t size) {
  // Handled before the block is looked at, so block and size do not matter for this call.
  if (label == kNoLabel) {
    m_config.Reset();
    return true;
  }
  if (!IsBlockAcceptable("Label record", block, size, sizeof(tagLabelInfo))) return false;
  if (size < kLabelIdentityBytes) {
    TracePrint("***ERROR*** Label record of %zu bytes for label %d refused: no identity", size, label);
    return false;
  }
  const tagLabelInfo* existing = m_config.GetLabelRecord(label);
  tagLabelInfo incoming;
  std::memset(&incoming, 0, sizeof incoming);
  // A block shorter than the record replaces only the leading bytes. What follows them is taken
  // from the existing label, or is zero for a new one, so the checks below see a complete record.
  if (existing) incoming = *existing;
  std::memcpy(&incoming, block, size);

  const int labelId = LabelIdFor(label, incoming);
  // Type 0 passes for a local client besides the known types; the type of any other label is not
  // checked.
  const bool knownType = !IsLocalClientRecord(incoming) || incoming.labelType == 0 || FindClientType(incoming.labelType);
  // The checks run on the merged record before anything is written. Comparing the ids catches a
  // record sent to one label while carrying the id of another.
  if (labelId == kNoLabel || incoming.labelId != labelId || !knownType || !IsIdentityAcceptable(incoming, existing)) {
    TracePrint("***ERROR*** Label record for label %d refused: id %d, system %d.%d, kind %d, number %d, type %d", label,
               incoming.labelId, incoming.systemType, incoming.systemIndex, incoming.labelCategory, incoming.labelIndex,
               incoming.labelType);
    return false;
  }
  if (!existing) {
    if (!CreateLabel(labelId, incoming)) return false;
  } else if (IsLocalClientRecord(incoming)) {
    // The class change comes first: its fresh records would otherwise overwrite what a new
    // template has just copied.
    RenewOnClassChange(incoming.labelIndex, incoming, *existing);
    ApplyNewTemplates(incoming.labelIndex, labelId, incoming, *existing);
  }
  // Has to follow the steps above, which still read the old values through existing. Only size
  // bytes are written, so a short block leaves the rest of the stored record alone.
  std::memcpy(m_config.LabelRecordForEdit(labelId), block, size);
  m_config.OnLabelChanged(static_cast<std::int16_t>(labelId));
  return true;
}

bool CLabelEditor::CreateLabel(int labelId, const tagLabelInfo& incoming) {
  if (m_config.CreateLabelWithId(incoming.systemType, incoming.systemIndex, incoming.labelCategory,
                                 incoming.labelIndex, labelId) < 0) {
    return false;
  }
  if (incoming.systemType != kSystemLocal || incoming.systemIndex != 0) return true;
  // Members are kept by group number, outside the label record, so a new group must not start with
  // bits left under that number.
  if (incoming.labelCategory == kKindFixedGroup) {
    if (CBitSet* members = m_config.Memberships().FixedGroup(incoming.labelIndex)) members->SetAll(false);
  } else if (incoming.labelCategory == kKindClient) {
    GiveFreshClientRecords(incoming.labelIndex, incoming.labelType);
  }
  return true;
}

// Audio settings are copied from the default record, while selectors and options are set up by the
// client's type. RenewOnClassChange reports the renewed records itself afterwards.
void CLabelEditor::GiveFreshClientRecords(int client, int clientType) {
  CClientRecordEditor records(m_config);
  (void)records.InitSelectorAssignments(client, IsPanelType(clientType));
  (void)m_config.AudioSettings().Copy(client, kDefaultRecord);
  (void)records.InitClientOptions(client, clientType);
}

void CLabelEditor::RenewOnClassChange(int client, const tagLabelInfo& incoming, const tagLabelInfo& existing) {
  if (!MovesIntoAnotherClass(existing.labelType, incoming.labelType)) {
    // The option bytes are read in the layout of the type: a move between
    // layouts (into Portlink from SIP or RTSP) starts them from the new default.
    if (LayoutOfClientType(existing.labelType) == LayoutOfClientType(incoming.labelType)) return;
    (void)CClientRecordEditor(m_config).InitClientOptions(client, incoming.labelType);
    m_config.MarkClientChange(ClientFlag::Options, ChangeItem::ClientOptions, client);
    return;
  }
  GiveFreshClientRecords(client, incoming.labelType);
  m_config.ClearSelectorVolumeGains(client);
  m_config.MarkClientChange(ClientFlag::Selectors, ChangeItem::SelectorAssignments, client);
  m_config.MarkClientChange(ClientFlag::SelectorVolume, ChangeItem::SelectorVolumeGains, client);
  m_config.MarkClientChange(ClientFlag::Options, ChangeItem::ClientOptions, client);
  m_config.MarkClientChange(ClientFlag::Audio, ChangeItem::AudioSettings, client);
}

void CLabelEditor::ApplyNewTemplates(int client, int labelId, const tagLabelInfo& incoming,
                                     const tagLabelInfo& existing) {
  struct TemplateLink {
    std::int16_t tagLabelInfo::*field;
    ClientFlag flag;
    ChangeItem item;
  };
  static constexpr TemplateLink kLinks[] = {
      {&tagLabelInfo::selectorAssignmentsTemplate, ClientFlag::Selectors, ChangeItem::SelectorAssignments},
      {&tagLabelInfo::clientOptionsTemplate, ClientFlag::Options, ChangeItem::ClientOptions},
      {&tagLabelInfo::audioSettingsTemplate, ClientFlag::Audio, ChangeItem::AudioSettings},
  };
  for (const TemplateLink& link : kLinks) {
    const std::int16_t templateId = LoadField(incoming, link.field);
    // Only a newly set template is copied. Sending the same record twice copies once, because the
    // second time the stored link already equals the received one, and later edits of the client
    // are kept.
    if (templateId == kNoLabel || templateId == labelId || templateId == LoadField(existing, link.field)) continue;
    const int from = LocalClientNumber(m_config, templateId);
    if (from < 0) {
      TracePrint("***WARNING*** Template label %d of client %d is no local client: not applied", templateId, client);
      continue;
    }
    bool copied = false;
    if (link.item == ChangeItem::SelectorAssignments) {
      copied = m_config.SelectorAssignments().Copy(client, from);
    } else if (link.item == ChangeItem::ClientOptions) {
      copied = m_config.ClientOptions().CopyClientOptions(client, from);
    } else {
      copied = m_config.AudioSettings().Copy(client, from);
    }
    if (copied) m_config.MarkClientChange(link.flag, link.item, client);
  }
}

bool CLabelEditor::DeleteLabelAndReferences(int label) {
  const std::int16_t labelId = m_config.ResolveLabelId(label);
  if (labelId == kNoLabel) {
    TracePrint("***ERROR*** Label %d not deleted: not found", label);
    return false;
  }
  CSelectorEditor selectors(m_config);
  const auto removeFrom = [&](int index) {
    int entry = -1;
    std::uint8_t anyType = 0;
    // Each removal moves the next entry into the found place, so the scan resumes just before it.
    while (selectors.FindNextSelectorForLabel(index, entry, labelId, anyType)) {
      (void)selectors.RemoveSelectorAssignment(index, entry);
      // Example: after entry 4 is removed the former entry 5 is at 4, so going back to 3 lets the
      // search look at 4 again.
      --entry;
      anyType = 0;
    }
  };
  ForEachLocalClient(m_config, [&](int client, std::int16_t) { removeFrom(client); });
  // The default block belongs to no client, so the loop over clients does not reach it.
  removeFrom(kDefaultRecord);
  (void)m_config.DeleteLabel(labelId);
  m_config.ScheduleSave(kSaveDelayEditMs);
  return true;
}

}  // namespace orun
