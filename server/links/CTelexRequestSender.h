#pragma once
// The requests to the Trunk Master on the active link of the running link
// set; nothing while there is none.
//
// Threads: any thread; each send runs under the link set's lock and only queues.
#include "server/links/ITelexRequestSender.h"

namespace orun {

class CTelexRequestSender final : public ITelexRequestSender {
 public:
  void SendTrunkAllocationRequest(int trunkNumber, int localType, int localIndex, int matrix, int remoteType,
                                  int remoteIndex, bool talk, bool listen) override;
  void SendTrunkDeallocationRequest(int trunkNumber, int localType, int localIndex, int matrix, int remoteType,
                                    int remoteIndex) override;
  void SendFunctionActive(int type, int index, bool active) override;
  void SendLocalAlphas(int type, int first, int count) override;
  void SendDialRequest(int localIndex, int matrix, int remoteType, int remoteIndex, int trunkNumber,
                       const char* digits);
};

}  // namespace orun
