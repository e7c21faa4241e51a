#pragma once
// Decodes and applies every message a Trunk Master sends on one link. One
// table gives each id its name, body size rule and handler; a body that
// breaks its size rule, or names a matrix, function type, function index or
// trunk port outside the tables, is dropped with a warning naming it, before
// anything is traced as processed or changed.
//
// Threads: the reliable-UDP task thread, under the task lock.
#include <cstdint>

namespace orun {

class CTelexConnectionHandler;

class CTelexReceiver {
 public:
  explicit CTelexReceiver(CTelexConnectionHandler& link) : m_link(link) {}

  // payload: the message id byte, then the body.
  void Dispatch(const std::uint8_t* payload, std::uint32_t size);

 private:
  struct Entry;
  static const Entry* Find(std::uint8_t id);

  bool MatrixNames4(const std::uint8_t* body, std::uint32_t size);
  bool DeleteRemoteAlphas(const std::uint8_t* body, std::uint32_t size);
  bool TrunkDefinitions(const std::uint8_t* body, std::uint32_t size);
  bool TrunkUndefine(const std::uint8_t* body, std::uint32_t size);
  bool TrunkAllocation(const std::uint8_t* body, std::uint32_t size);
  bool TrunkCrosspoints(const std::uint8_t* body, std::uint32_t size);
  bool NoTrunksAvailable(const std::uint8_t* body, std::uint32_t size);
  bool IncomingCallTally(const std::uint8_t* body, std::uint32_t size);
  bool DialRequest(const std::uint8_t* body, std::uint32_t size);
  bool ClearPendingRequests(const std::uint8_t* body, std::uint32_t size);
  bool ValidateRequest(const std::uint8_t* body, std::uint32_t size);
  bool IntercomGroups(const std::uint8_t* body, std::uint32_t size);
  bool CommandLineRequest(const std::uint8_t* body, std::uint32_t size);
  bool IntercomsTalking(const std::uint8_t* body, std::uint32_t size);
  bool RemoteAlphasCrc(const std::uint8_t* body, std::uint32_t size);
  bool ResendLocalAlphas(const std::uint8_t* body, std::uint32_t size);
  bool TallyFromRemote(const std::uint8_t* body, std::uint32_t size);
  bool MonitorFunction(const std::uint8_t* body, std::uint32_t size);
  bool KillBusyTally(const std::uint8_t* body, std::uint32_t size);
  bool TrunkMasterOptions(const std::uint8_t* body, std::uint32_t size);
  bool MatrixNames468(const std::uint8_t* body, std::uint32_t size);
  bool RemoteAlphas468(const std::uint8_t* body, std::uint32_t size);
  bool MatrixNames8U(const std::uint8_t* body, std::uint32_t size);
  bool RemoteAlphas(const std::uint8_t* body, std::uint32_t size);
  bool Challenge(const std::uint8_t* body, std::uint32_t size);
  bool LinkState(const std::uint8_t* body, std::uint32_t size);

  // The local, remote-matrix and remote function triple that ids 7 and 24 share.
  struct FunctionPair {
    int localType, localIndex, matrix, remoteType, remoteIndex;
  };
  static bool DecodeFunctionPair(const std::uint8_t* p, FunctionPair& pair);

  CTelexConnectionHandler& m_link;
};

}  // namespace orun
