/*
 * Prepares a group dialog's layout and starting values, then turns the fields it hands back into a
 * stored and sent label record. The constructor reads the trunking kind and, for a known label,
 * the store; the dialog edits its own copy and passes it to Ok. Ok checks the name, adds a label
 * if there is none yet, writes the fields through Store and sends the finished record. The label
 * id ties these steps together and changes from kNewGroup to a real id when a group is added.
 */
#include "overseer/CGroupConfigurationEditLogic.h"

#include "client/ClientTexts.h"
#include "common/base/StringHelpers.h"
#include "common/records/ConfigurationLimits.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleLabelTexts.h"
#include "overseer/IConsoleDialogSession.h"

namespace orun {

CGroupConfigurationEditLogic::CGroupConfigurationEditLogic(CConsoleStore& store, IConsoleDialogSession& session,
                                                           int label)
    : m_store(store), m_session(session), m_label(label) {
  // What a case doesn't set keeps the default from GroupEditLayout: Delec shows the long name with
  // its limit of 20, and None leaves the external names hidden.
  switch (m_session.GetTrunkingKind()) {
    case TrunkingKind::Rts:
      m_layout.externalLongCaption = "External Alpha (8U characters)";
      m_layout.externalShortCaption = "External Alpha (4 characters)";
      m_layout.externalLongLimit = 8;
      m_layout.externalShortLimit = 4;
      m_layout.externalLongShown = m_layout.externalShortShown = m_layout.remoteRestrictionsShown = true;
      break;
    case TrunkingKind::Delec:
      m_layout.externalLongCaption = "External Name";
      m_layout.externalLongShown = true;
      break;
    case TrunkingKind::None: break;
  }
  std::uint8_t kind = 0;
  // A label the store doesn't know is treated as a new group. The early return leaves the initial
  // fields at their defaults, the kind selectable and the colour block hidden.
  if (m_label == kNewGroup || !m_store.GetLabelKind(m_label, kind)) {
    m_label = kNewGroup;
    return;
  }
  GroupEditFields& f = m_initial;
  f.kind = kind;
  m_layout.kindEnabled = false;
  m_layout.colourBlockShown = kind == kKindPartyLine;
  f.description = m_store.GetDescription(m_label);
  const tagLabelInfo* record = m_store.GetLabelRecord(m_label);
  f.selectorName = WideFieldToUtf8(record->selectorName);
  f.externalNameLong = WideFieldToUtf8(record->externalNameLong);
  f.externalNameShort = WideFieldToUtf8(record->externalNameShort);
  (void)m_store.GetLatchDisable(m_label, f.latchDisabled);
  for (int bit = 0; bit < 4; ++bit) (void)m_store.GetSelectorAssignmentRestriction(m_label, bit, f.restrictions[bit]);
  (void)m_store.GetSelectorTextColors(m_label, f.textColour, f.backgroundColour);
}

// Store writes every field, including those whose controls are hidden, so the caller should start
// from Initial() and hand unseen values back unchanged, or they are overwritten.
GroupEditOutcome CGroupConfigurationEditLogic::Ok(const GroupEditFields& fields) {
  const std::string name = StorableText(CutUtf8Characters(fields.selectorName, kDescriptionLimit));
  if (name.empty()) return {false, kSelectorNameRequiredText, kErrorCaption, true};
  if (IsSelectorNameTaken(m_store, name, m_label, false)) return {false, kSelectorNameExistsText, kErrorCaption, true};
  // The label is added only after both name checks, so a refused name leaves no unfinished group
  // behind.
  if (m_label == kNewGroup) {
    const std::int16_t added = m_store.AddLocalLabel(fields.kind == kKindFixedGroup ? kKindFixedGroup : kKindPartyLine);
    if (added < 0) return {false, kGroupLimitText, std::string(kProductShortName) + " Group Configuration Add", false};
    // Keeping the new id makes a further OK on this object update the same group instead of adding
    // another.
    m_label = added;
  }
  Store(name, fields);
  std::size_t size = 0;
  // Fetched after Store, so the message carries the values just written.
  const tagLabelInfo* record = m_store.GetLabelRecord(m_label, size);
  if (record != nullptr)
    (void)m_session.Send(MessageId::ADMIN_CLIENT_INFO_UPDATE, static_cast<std::uint16_t>(m_label), record,
                         static_cast<std::uint32_t>(size));
  return {true, {}, {}, false};
}

// In the order the server's record has always been written by the console.
void CGroupConfigurationEditLogic::Store(const std::string& selectorName, const GroupEditFields& fields) {
  // Any kind other than fixed group becomes party line. The chosen kind is only a starting value,
  // as the store's own kind replaces it on the next line.
  std::uint8_t kind = static_cast<std::uint8_t>(fields.kind == kKindFixedGroup ? kKindFixedGroup : kKindPartyLine);
  (void)m_store.GetLabelKind(m_label, kind);  // an existing group keeps its kind
  (void)m_store.SetDescription(m_label, StorableText(fields.description));
  (void)m_store.SetLabelKind(m_label, kind);
  (void)m_store.SetSelectorName(m_label, kSelectorNameMain, selectorName);
  (void)m_store.SetSelectorName(m_label, kSelectorNameListenOnly, "");
  (void)m_store.SetExternalNameLong(m_label, StorableText(fields.externalNameLong));
  (void)m_store.SetExternalNameShort(m_label, StorableText(fields.externalNameShort));
  (void)m_store.SetLatchDisable(m_label, fields.latchDisabled);
  // The four restrictions use the same bit numbers, 0 to 3, as the constructor's read, so each
  // flag returns to its own place.
  for (int bit = 0; bit < 4; ++bit) (void)m_store.SetAssignmentRestriction(m_label, bit, fields.restrictions[bit]);
  (void)m_store.SetSelectorTextColors(m_label, fields.textColour, fields.backgroundColour);
}

}  // namespace orun
