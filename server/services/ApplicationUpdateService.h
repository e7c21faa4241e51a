#pragma once
// What the connection thread needs of the software-update service: whether
// an update exists for a peer (the compatibility answer says so) and the
// answers to update requests 3, 5 and 7. Until the update service is
// installed the default says "no update" and leaves requests unanswered.
//
// Threads: installed by the application thread before any listener starts;
// called from connection threads.
#include <cstdint>
#include <string>

#include "common/net/CMessageFifo.h"

namespace orun {

class IApplicationUpdateService {
 public:
  virtual ~IApplicationUpdateService() = default;
  virtual bool IsUpdateAvailable(std::uint32_t applicationId, std::uint32_t packedVersion) = 0;
  // Answers request id (3, 5 or 7) from a peer of that version on queue.
  virtual void AnswerRequest(const std::string& peerText, std::uint16_t id, const std::uint8_t* payload, int length,
                             std::uint32_t peerVersion, CMessageFifo& queue) = 0;
};

// Null restores the default; the caller keeps the service alive.
void SetApplicationUpdateService(IApplicationUpdateService* service);
IApplicationUpdateService& ApplicationUpdateService();

}  // namespace orun
