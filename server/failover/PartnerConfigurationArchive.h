#pragma once
// Keeps a whole configuration the partner sent, and this server did not
// take (it does not descend from this server's), as a file of the
// "Configuration Archive" folder of the data folder:
// "PartnerConfiguration_YYYY-MM-DD_hh-mm.txt" (local time; "_2", "_3", ...
// when the name is taken). The records go through the checked setters into
// a configuration of their own, which is written like SystemConfiguration.txt
// with the partner's time of last change and lineage; an administrator can
// put it in place of the live file while the server is stopped.
//
// Threads: the failover link's connection thread; touches nothing of the
// process's configuration.
#include <cstdint>
#include <string>
#include <vector>

#include "server/failover/CFailoverTransferBuffer.h"

namespace orun {

class CFailoverRecordQueue;
class CFailoverState;

// The path written; empty when no file could be written (traced).
std::string ArchivePartnerConfiguration(const std::vector<CFailoverTransferBuffer::Record>& records,
                                        const std::string& peerText, std::uint64_t changeMs, std::uint64_t lineage,
                                        CFailoverRecordQueue& requests, CFailoverState& state);
// The same for this server's own configuration (CaptureFullConfiguration)
// before the partner's replaces it: "ReplacedConfiguration_YYYY-MM-DD_hh-mm.txt".
std::string ArchiveReplacedConfiguration(const std::vector<CFailoverTransferBuffer::Record>& records,
                                         std::uint64_t changeMs, std::uint64_t lineage,
                                         CFailoverRecordQueue& requests, CFailoverState& state);

}  // namespace orun
