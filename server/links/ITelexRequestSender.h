#pragma once
// The requests the trunk bookkeeping sends to the Trunk Master: on the
// active link, nothing when there is none. Indexes are 0-based.
namespace orun {

class ITelexRequestSender {
 public:
  virtual ~ITelexRequestSender() = default;
  virtual void SendTrunkAllocationRequest(int trunkNumber, int localType, int localIndex, int matrix, int remoteType,
                                          int remoteIndex, bool talk, bool listen) = 0;
  virtual void SendTrunkDeallocationRequest(int trunkNumber, int localType, int localIndex, int matrix,
                                            int remoteType, int remoteIndex) = 0;
  virtual void SendFunctionActive(int type, int index, bool active) = 0;
  // count records of this server's own alphas from first.
  virtual void SendLocalAlphas(int type, int first, int count) = 0;
};

}  // namespace orun
