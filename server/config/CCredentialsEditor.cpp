/*
 * Checks credentials that arrive as raw blocks or single fields and writes them into the
 * configuration's credentials table. The block setters refuse bad sizes before touching a record,
 * then put the right index into each one and ask for a save. The field setters change the record
 * alone, so their caller must see to marking and saving.
 */
#include "server/config/CCredentialsEditor.h"

#include <cstring>

#include "common/log/Trace.h"
#include "common/records/BlockCheck.h"

namespace orun {

bool CCredentialsEditor::SetClientCredentials(int index, const void* block, std::size_t size) {
  if (!IsBlockAcceptable("Client credentials", block, size, sizeof(tagClientCredentials))) return false;
  CCredentialsTable& credentials = m_config.Credentials();
  tagClientCredentials* record = credentials.Get(index);
  if (!record) {
    TracePrint("***ERROR*** Credentials for index %d ignored: no such record", index);
    return false;
  }
  // A block shorter than the record replaces only its beginning; the remaining bytes keep their
  // stored values.
  std::memcpy(record, block, size);
  // Must follow the copy, which brings in the sender's index.
  record->index = static_cast<std::int16_t>(index);
  if (index == -1) {
    m_config.NotifyChange(ChangeItem::MasterCredentials, -1);
  } else {
    credentials.RaiseCount(index);
    m_config.MarkClientChange(ClientFlag::Credentials, ChangeItem::ClientCredentials, index);
  }
  m_config.ScheduleSave(kSaveDelayEditMs);
  return true;
}

bool CCredentialsEditor::SetClientCredentialsList(int count, const void* block, std::size_t size) {
  constexpr std::size_t kRecordBytes = sizeof(tagClientCredentials);
  if (!IsBlockAcceptable("Credentials list", block, size, kRecordBytes * kMaxClients)) return false;
  // The sign is tested first, as a negative count would turn into a huge unsigned number in the
  // product. With 86-byte records, 2 records need 172 bytes, and 200 bytes are refused as not
  // whole.
  if (count < 0 || count > kMaxClients || size % kRecordBytes != 0 || size < kRecordBytes * count) {
    TracePrint("***ERROR*** Credentials list of %d records in %zu bytes refused", count, size);
    return false;
  }
  CCredentialsTable& credentials = m_config.Credentials();
  const auto* records = static_cast<const tagClientCredentials*>(block);
  // Taken from the size, not from count: a block of 3 records sent with count 2 stores all 3 but
  // sets the count to 2.
  const int received = static_cast<int>(size / kRecordBytes);
  for (int client = 0; client < received; ++client) {
    tagClientCredentials* record = credentials.Get(client);
    std::memcpy(record, &records[client], kRecordBytes);
    record->index = static_cast<std::int16_t>(client);
  }
  credentials.SetCount(count);
  m_config.ScheduleSave(kSaveDelayEditMs);
  return true;
}

bool CCredentialsEditor::SetClientLoginName(int client, std::string_view name) {
  // The index is tested before the lookup because Get(-1) yields the master administrator's
  // record, which a client edit must not reach.
  tagClientCredentials* record = IsClientIndex(client) ? m_config.Credentials().Get(client) : nullptr;
  if (!record) return false;
  SetWideField(record->loginName, name);
  m_config.Credentials().RaiseCount(client);
  return true;
}

bool CCredentialsEditor::SetClientLoginPassword(int client, std::string_view password) {
  tagClientCredentials* record = IsClientIndex(client) ? m_config.Credentials().Get(client) : nullptr;
  if (!record) return false;
  SetWideField(record->loginPassword, password);
  m_config.Credentials().RaiseCount(client);
  return true;
}

void CCredentialsEditor::SetMasterLoginName(std::string_view name) {
  tagClientCredentials* master = m_config.Credentials().Get(-1);
  SetWideField(master->loginName, name);
  master->index = -1;
}

void CCredentialsEditor::SetMasterLoginPassword(std::string_view password) {
  SetWideField(m_config.Credentials().Get(-1)->loginPassword, password);
}

}  // namespace orun
