/*
 * Fills the edit fields once from the store when built, and on OK writes the editable ones back
 * and sends the record. The initial values are a snapshot: Ok works from the fields handed to it
 * and does not compare them with the initial ones.
 */
#include "overseer/CRemoteConfigurationEditLogic.h"

#include "common/base/StringHelpers.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleLabelTexts.h"
#include "overseer/IConsoleDialogSession.h"

namespace orun {

CRemoteConfigurationEditLogic::CRemoteConfigurationEditLogic(CConsoleStore& store, IConsoleDialogSession& session,
                                                             int label)
    : m_store(store), m_session(session), m_label(label) {
  // Only the captions and visibility differ by kind: Delec shows the long name alone, and without
  // trunking the default captions stay and both names are hidden.
  switch (m_session.GetTrunkingKind()) {
    case TrunkingKind::Rts:
      m_layout.externalLongCaption = "External Alpha (8U characters)";
      m_layout.externalShortCaption = "External Alpha (4 characters)";
      m_layout.externalLongShown = m_layout.externalShortShown = true;
      break;
    case TrunkingKind::Delec:
      m_layout.externalLongCaption = "External Name";
      m_layout.externalLongShown = true;
      break;
    case TrunkingKind::None: break;
  }
  RemoteEditFields& f = m_initial;
  f.typeText = LabelTypeText(m_store, label);
  f.description = m_store.GetDescription(label);
  const tagLabelInfo* record = m_store.GetLabelRecord(label);
  // Without a record the three names fall back to the talk/listen name and the four flags keep
  // false.
  if (record == nullptr) {
    f.selectorName = f.externalNameLong = f.externalNameShort = TalkListenName(m_store, label);
    return;
  }
  f.selectorName = WideFieldToUtf8(record->selectorName);
  f.externalNameLong = WideFieldToUtf8(record->externalNameLong);
  f.externalNameShort = WideFieldToUtf8(record->externalNameShort);
  (void)m_store.GetShowSelectorWhenOffline(label, f.showWhenOffline);
  (void)m_store.GetLatchDisable(label, f.latchDisabled);
  (void)m_store.GetSelectorAssignmentRestriction(label, 0, f.noLocalAssignmentByAdministrator);
  (void)m_store.GetSelectorAssignmentRestriction(label, 1, f.noLocalAssignmentByUser);
}

std::string CRemoteConfigurationEditLogic::Ok(const RemoteEditFields& fields) {
  if (m_store.GetLabelRecord(m_label) == nullptr) return {};
  const std::string name = StorableText(CutUtf8Characters(fields.selectorName, kDescriptionLimit));
  // The check precedes the setters, so a refused name leaves the record untouched; an empty name
  // is not checked, so several labels may have none.
  if (!name.empty() && IsSelectorNameTaken(m_store, name, m_label, true)) return kRemoteNameExistsText;
  // The external names and restriction bits are shown only: the record keeps them.
  (void)m_store.SetSelectorName(m_label, kSelectorNameMain, name);
  (void)m_store.SetLatchDisable(m_label, fields.latchDisabled);
  (void)m_store.SetDescription(m_label, StorableText(fields.description));
  (void)m_store.SetShowSelectorWhenOffline(m_label, fields.showWhenOffline);
  // Fetched after the setters so the message carries the new values; the call also gives the size
  // to send.
  std::size_t size = 0;
  const tagLabelInfo* record = m_store.GetLabelRecord(m_label, size);
  (void)m_session.Send(MessageId::ADMIN_CLIENT_INFO_UPDATE, static_cast<std::uint16_t>(m_label), record,
                       static_cast<std::uint32_t>(size));
  return {};
}

}  // namespace orun
