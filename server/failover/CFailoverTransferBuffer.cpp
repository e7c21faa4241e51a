/*
 * Collects one transfer's records in arrival order, with each payload copied, and releases them
 * together at the end.
 */
#include "server/failover/CFailoverTransferBuffer.h"

#include <utility>

namespace orun {

void CFailoverTransferBuffer::Open(const ConfigurationRank& senderRank, const PartnerLineage& senderLineage) {
  m_records.clear();
  m_senderRank = senderRank;
  m_senderLineage = senderLineage;
  m_open = true;
}

void CFailoverTransferBuffer::Add(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) {
  Record record{id, parameter, {}};
  if (payload != nullptr && length > 0) record.payload.assign(payload, payload + length);
  m_records.push_back(std::move(record));
}

std::vector<CFailoverTransferBuffer::Record> CFailoverTransferBuffer::Close() {
  m_open = false;
  // The exchange moves the records out and leaves an empty vector, so Count is 0 afterwards.
  return std::exchange(m_records, {});
}

}  // namespace orun
