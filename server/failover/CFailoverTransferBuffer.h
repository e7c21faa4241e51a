#pragma once
// Holds a whole-configuration transfer from the partner until its end
// marker (6045) has arrived, so the configuration this server serves is
// never part the partner's and part its own: a link lost before the end
// leaves the store as it was, and the records are stored only once all of
// them are here (and only when the partner's configuration descends from
// this server's and is not older, ConfigurationRank).
//
// Threads: the failover link's connection thread (under the sync's mutex).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/failover/ConfigurationRank.h"

namespace orun {

class CFailoverTransferBuffer {
 public:
  struct Record {
    std::uint16_t id;
    std::uint16_t parameter;
    std::vector<std::uint8_t> payload;
  };

  // A transfer from a partner whose configuration has this rank and
  // lineage begins; one still open is dropped.
  void Open(const ConfigurationRank& senderRank, const PartnerLineage& senderLineage);
  bool IsOpen() const { return m_open; }
  const ConfigurationRank& SenderRank() const { return m_senderRank; }
  const PartnerLineage& SenderLineage() const { return m_senderLineage; }
  void Add(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length);
  std::size_t Count() const { return m_records.size(); }
  // Closes the transfer and hands its records over in the order received.
  std::vector<Record> Close();

 private:
  bool m_open = false;
  ConfigurationRank m_senderRank;
  PartnerLineage m_senderLineage;
  std::vector<Record> m_records;
};

}  // namespace orun
