/*
 * Turns configuration records into messages on one console's queue. QueueInitialConfiguration
 * chains the pushes between a login-accepted and a login-complete message, and the same methods
 * serve for single pushes. Credentials go through a local copy that is blanked according to the
 * privilege level before it is queued; the level starts at 0, which hides passwords until
 * SetPrivilegeLevel has been called.
 */
#include "server/admin/CAdministrationRecords.h"

#include <cstring>
#include <memory>

#include "common/log/Trace.h"
#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/SystemRecords.h"
#include "server/config/CConfigurationData.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceOverseerHandler);
constexpr std::uint16_t kListStart = 0xFFFF;

void HidePassword(tagClientCredentials& record) { std::memset(record.loginPassword, 0, sizeof record.loginPassword); }

}  // namespace

void CAdministrationRecords::QueueInitialConfiguration(std::int16_t administratorIndex) {
  // The payload repeats the level that decides about the passwords further down, so the level has
  // to be set before this burst.
  AdminLoginAcceptedPayload accepted{};
  accepted.administratorIndex = administratorIndex;
  accepted.privilegeLevel = m_privilege;
  (void)m_out.Copy(MessageId::ADMIN_LOGIN_ACCEPTED, 0, &accepted, sizeof accepted);
  QueueSystemOptions();
  QueueUserInterfaceSettings();
  QueueSystemList();
  (void)m_out.Empty(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, kListStart);
  // Starting from kNoLabel gives the first local client; GetNextLabel moves label on and ends the
  // loop by returning kNoLabel. The empty message queued just before carries 0xFFFF instead of a
  // label id.
  std::int16_t label = kNoLabel;
  while (m_config.GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != kNoLabel) QueueLabel(label);
  QueueMasterCredentials();
  QueueCredentialsList();
  (void)m_out.Empty(MessageId::ADMIN_LOGIN_COMPLETE, 0);
}

void CAdministrationRecords::QueueLabel(std::int16_t labelId) {
  const tagLabelInfo* record = m_config.GetLabelRecord(labelId);
  // A missing record gives a null pointer with size 0, so the message goes out with the label id
  // alone.
  const std::uint32_t size = record ? sizeof *record : 0;
  TraceDetail(kTrace, "[%s]: Queuing CONFIGURATION_DATA_LABEL_LIST_UPDATE (iSize: %u) ... Selector Name: %s", m_name,
              size, record ? m_config.GetLabelText(labelId, 0, true).c_str() : "NO LABEL");
  (void)m_out.Copy(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, static_cast<std::uint16_t>(labelId), record, size);
}

void CAdministrationRecords::QueueSystemOptions() {
  (void)m_out.Copy(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, &m_config.System().Options(),
                   sizeof(tagSystemOptions));
}

void CAdministrationRecords::QueueUserInterfaceSettings() {
  (void)m_out.Copy(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, 0, &m_config.System().UserInterface(),
                   sizeof(tagUserInterfaceSettings));
}

void CAdministrationRecords::QueueSystemList() {
  // The count travels as the message parameter and also fixes the payload size, so both come from
  // this one reading.
  const int count = m_config.SystemListCount();
  const auto size = static_cast<std::uint32_t>(count * sizeof(tagSystemListItem));
  TraceInfo(kTrace, "[%s]: Queuing CONFIGURATION_DATA_SYSTEM_LIST (iSize: %u) ... # of Systems: %d", m_name, size,
            count);
  (void)m_out.Copy(MessageId::CONFIGURATION_DATA_SYSTEM_LIST, static_cast<std::uint16_t>(count),
                   m_config.SystemListRecords(), size);
}

void CAdministrationRecords::QueueMasterCredentials() {
  // Index -1 is the master entry; the message carries it as 0xFFFF, which is -1 in 16 bits.
  const tagClientCredentials* master = m_config.Credentials().Get(-1);
  if (master == nullptr) return;
  // Blanking must work on a copy, because the pointer leads to the store's own record and would
  // wipe the real login.
  tagClientCredentials copy = *master;
  if (!ShowsPasswords()) {
    std::memset(copy.loginName, 0, sizeof copy.loginName);
    HidePassword(copy);
  }
  TraceInfo(kTrace, "[%s]: Queuing CONFIGURATION_DATA_CLIENT_CREDENTIALS Master (iSize: %d)", m_name,
            static_cast<int>(sizeof copy));
  (void)m_out.Copy(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, kListStart, &copy, sizeof copy);
}

void CAdministrationRecords::QueueCredentialsList() {
  const int count = m_config.Credentials().Count();
  const std::size_t size = static_cast<std::size_t>(count) * sizeof(tagClientCredentials);
  BuiltPayload payload;
  // With no entries the payload keeps no buffer and length 0, and the message still goes out with
  // count 0.
  if (size > 0) {
    payload.bytes.reset(new std::uint8_t[size]);
    std::memcpy(payload.bytes.get(), m_config.Credentials().Records(), size);
    if (!ShowsPasswords()) {
      // The records lie back to back in the private buffer, so they can be blanked in place
      // without touching the store.
      auto* records = reinterpret_cast<tagClientCredentials*>(payload.bytes.get());
      for (int i = 0; i < count; ++i) HidePassword(records[i]);
    }
  }
  payload.length = static_cast<std::uint32_t>(size);
  TraceInfo(kTrace, "[%s]: Queuing CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST (iSize: %d) ... # of Entries: %d", m_name,
            static_cast<int>(size), count);
  (void)m_out.Owned(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, static_cast<std::uint16_t>(count),
                    std::move(payload));
}

void CAdministrationRecords::QueueCredentials(int client) {
  const tagClientCredentials* record = m_config.Credentials().Get(client);
  // A client without credentials gets no message at all, unlike a missing label.
  if (record == nullptr) return;
  tagClientCredentials copy = *record;
  if (!ShowsPasswords()) HidePassword(copy);
  TraceInfo(kTrace, "[%s]: Queuing CONFIGURATION_DATA_CLIENT_CREDENTIALS (iSize: %d) ... Selector Name: %s", m_name,
            static_cast<int>(sizeof copy), m_config.GetLabelText(client, 0, true).c_str());
  (void)m_out.Copy(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, static_cast<std::uint16_t>(client), &copy,
                   sizeof copy);
}

}  // namespace orun
