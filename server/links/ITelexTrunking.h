#pragma once
// What the Trunk Master link asks of the trunk bookkeeping when a message
// arrives. Indexes are 0-based: a trunk port index is the port number - 1
// (0-999), a function index -1 means none, a matrix number -1 means this
// server's own matrix.
//
// Threads: every call comes from the reliable-UDP task thread with the task
// lock held; the implementation takes the locks its own data needs and never
// waits for the task thread.
#include <cstdint>
#include <span>

namespace orun {

class ITelexTrunking {
 public:
  virtual ~ITelexTrunking() = default;

  virtual void DefineTrunk(int portIndex, int trunkNumber) = 0;
  virtual void UndefineTrunk(int portIndex) = 0;
  virtual bool IsTrunkDefined(int portIndex) const = 0;
  // Local assignments of the port's last allocation; 0 when no trunk is defined.
  virtual int LocalAssignmentCount(int portIndex) const = 0;
  virtual void SetTrunkAllocation(int portIndex, int local, int localType, int localIndex, int remote, int matrix,
                                  int remoteType, int remoteIndex) = 0;
  virtual void FinishTrunkAllocation(int portIndex) = 0;
  // talk and listen: ceil(n / 4) bytes each, four assignments in each low nibble.
  virtual void ApplyTrunkCrosspoints(int portIndex, std::span<const std::uint8_t> talk,
                                     std::span<const std::uint8_t> listen) = 0;
  virtual void SetNoTrunksAvailable(int localIndex, int matrix, int remoteType, int remoteIndex) = 0;
  virtual void SetIncomingCallTally(int portIndex, int matrix, int callerType, int callerIndex, int targetType,
                                    int targetIndex, bool on) = 0;
  virtual void ResendAllocationRequests() = 0;
  virtual void ValidateRequest(int portIndex, int localType, int localIndex, int matrix, int remoteType,
                               int remoteIndex) = 0;
  virtual void MonitorFunctionForActivity(int type, int index, bool on) = 0;
  virtual void KillBusyTally(int localIndex, int matrix, int remoteType, int remoteIndex) = 0;
  virtual void SetSystemTalking(int matrix, bool talking) = 0;
};

}  // namespace orun
