#pragma once
// Login credentials: one record per client and the master administrator's
// (index -1), with the count of records in use (highest client index with
// credentials + 1).
//
// Threads: guarded by the configuration store's lock (contract at the top of
// CConfigurationData.h): changed under its edit lock, read under its read lock.
#include <string>
#include <string_view>

#include "common/records/ClientRecords.h"
#include "common/base/ZeroedArray.h"

namespace orun {

class CCredentialsTable {
 public:
  CCredentialsTable();
  CCredentialsTable(const CCredentialsTable&) = delete;
  CCredentialsTable& operator=(const CCredentialsTable&) = delete;

  // Master "admin" with an empty password; every client its own index with
  // an empty name and password; count 0.
  void Reset();
  // A client's record, the master administrator's for -1, else nullptr.
  tagClientCredentials* Get(int index);
  const tagClientCredentials* Get(int index) const;
  // Back to index only, empty name and password: a later client at the same
  // index inherits no login.
  void ClearClient(int client);

  int Count() const { return m_count; }
  // Raises the count to client + 1 when that is larger; ignored outside 0..999.
  void RaiseCount(int client);
  // A received list's count; ignored outside 0..1000.
  void SetCount(int count) {
    if (count >= 0 && count <= kMaxClients) m_count = count;
  }
  // The records 0..Count()-1 as they travel.
  const tagClientCredentials* Records() const { return m_records.get(); }

 private:
  tagClientCredentials m_master;
  int m_count = 0;
  ZeroedArray<tagClientCredentials> m_records;  // kMaxClients
};

}  // namespace orun
