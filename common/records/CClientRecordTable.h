#pragma once
// A table of one record per client (0..999) plus the default record new
// clients start from (index -1). Any other index finds nothing, so an index
// from a request, a file or a peer can never reach outside the table.
//
// Threads: no lock of its own; its owner's contract applies (in the server,
// the configuration store's lock at the top of CConfigurationData.h).
#include <cstddef>
#include <cstring>

#include "common/records/ConfigurationLimits.h"
#include "common/records/RecordFields.h"
#include "common/base/ZeroedArray.h"

namespace orun {

template <typename Record>
class CClientRecordTable {
 public:
  CClientRecordTable() : m_records(MakeZeroedArray<Record>(kMaxClients)) { std::memset(&m_default, 0, sizeof m_default); }
  CClientRecordTable(const CClientRecordTable&) = delete;
  CClientRecordTable& operator=(const CClientRecordTable&) = delete;

  // The client's record, the default for -1, nullptr otherwise.
  Record* Get(int index) { return index == kDefaultRecord ? &m_default : IsClientIndex(index) ? &m_records[index] : nullptr; }
  const Record* Get(int index) const {
    return index == kDefaultRecord ? &m_default : IsClientIndex(index) ? &m_records[index] : nullptr;
  }
  // Every record and the default all zero.
  void Reset() {
    for (int client = 0; client < kMaxClients; ++client) std::memset(&m_records[client], 0, sizeof(Record));
    std::memset(&m_default, 0, sizeof m_default);
  }
  Record& Default() { return m_default; }
  const Record& Default() const { return m_default; }

  // Copies bytes of source (client or -1) over target (client); false when
  // either index finds nothing. bytes is capped at the record size.
  bool Copy(int target, int source, std::size_t bytes = sizeof(Record)) {
    Record* to = IsClientIndex(target) ? &m_records[target] : nullptr;
    const Record* from = Get(source);
    if (!to || !from) return false;
    if (to != from) std::memmove(to, from, bytes < sizeof(Record) ? bytes : sizeof(Record));
    return true;
  }

  // The field's value of a client and whether it equals the default's; for
  // -1 the default's value and false. False and value untouched for an
  // index that finds nothing.
  template <typename T>
  bool GetEqualsDefault(int index, T Record::*field, T& value, bool& equalsDefault) const {
    const Record* record = Get(index);
    if (!record) return false;
    value = LoadField(*record, field);
    equalsDefault = index != kDefaultRecord && value == LoadField(m_default, field);
    return true;
  }

 private:
  ZeroedArray<Record> m_records;
  Record m_default;
};

}  // namespace orun
