/*
 * Holds the clients' login records in one array, with the master record beside it. Reset and
 * ClearClient zero a record and then write its own index back, since a zeroed one would claim
 * index 0.
 */
#include "common/records/CCredentialsTable.h"

#include <cstring>

namespace orun {

CCredentialsTable::CCredentialsTable() : m_records(MakeZeroedArray<tagClientCredentials>(kMaxClients)) { Reset(); }

void CCredentialsTable::Reset() {
  std::memset(&m_master, 0, sizeof m_master);
  m_master.index = -1;
  SetWideField(m_master.loginName, "admin");
  for (int client = 0; client < kMaxClients; ++client) ClearClient(client);
  m_count = 0;
}

tagClientCredentials* CCredentialsTable::Get(int index) {
  return index == -1 ? &m_master : IsClientIndex(index) ? &m_records[index] : nullptr;
}

const tagClientCredentials* CCredentialsTable::Get(int index) const {
  return index == -1 ? &m_master : IsClientIndex(index) ? &m_records[index] : nullptr;
}

void CCredentialsTable::ClearClient(int client) {
  if (!IsClientIndex(client)) return;
  std::memset(&m_records[client], 0, sizeof(tagClientCredentials));
  m_records[client].index = static_cast<std::int16_t>(client);
}

// Client 5 raises a count of 3 to 6; client 1 would leave it at 3. ClearClient does not lower the
// count.
void CCredentialsTable::RaiseCount(int client) {
  if (IsClientIndex(client) && client + 1 > m_count) m_count = client + 1;
}

}  // namespace orun
