#pragma once
// What the administration interface asks of the SIP connection thread: the
// removal of a SIP client whose label goes, a restart of the SIP server after
// its port or domain changed, and a copy of the registrar's table. The
// process's service and its stand-in are server/sip/ProcessSipService.h.
//
// Threads: any thread.
#include <cstdint>

#include "common/net/MessageSend.h"

namespace orun {

// The registrar's table as it travels: u16 count, 2 bytes, count entries.
inline constexpr std::uint32_t kSipRegistrationsHeadBytes = 4;
inline constexpr std::uint32_t kSipRegistrationEntryBytes = 188;

class ISipService {
 public:
  virtual ~ISipService() = default;
  virtual void RemoveSipClient(int client) = 0;
  virtual void RequestSipRestart() = 0;
  // A copy taken under the registrar's lock: head and count × 188 bytes.
  virtual BuiltPayload CopyRegistrations() = 0;
};

}  // namespace orun
