#pragma once
// What every SIP client reaches outside itself: the store, the sessions,
// the statistics, the telephone interface, the live count and stop flag of
// all SIP clients, and the server's own address and SIP port. The SIP
// connection thread fills one and keeps it alive while any client runs.
#include <atomic>
#include <cstdint>

namespace orun {

class CConfigurationData;
class CClientSessionTable;
class CSessionTables;
class CClientStatistics;
class ISipPortStatus;

struct SipClientServices {
  CConfigurationData* configuration = nullptr;
  CClientSessionTable* sessions = nullptr;
  CSessionTables* tables = nullptr;
  CClientStatistics* statistics = nullptr;
  ISipPortStatus* portStatus = nullptr;
  std::atomic<int>* liveCount = nullptr;   // clients constructed and not yet destroyed
  std::atomic<bool>* stopFlag = nullptr;   // every client ends while it is set
  std::uint32_t ownAddressHost = 0;
  std::uint16_t sipPort = 5060;            // the embedded registrar's
  std::uint32_t registrationRetryMs = 10000;  // after a refused registration
};

}  // namespace orun
