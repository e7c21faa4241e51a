#pragma once
// The trunk records by trunk port index (0-999, the port's client index),
// with the count of defined trunks and the set of ports in use (carrying a
// talk or listen crosspoint).
//
// Threads: under the trunking lock (trunking thread, reliable-UDP task thread).
#include <bitset>
#include <memory>
#include <span>

#include "server/links/CTelexTrunkInfo.h"
#include "server/links/TelexProtocol.h"

namespace orun {

class ITelexSessions;

class CTelexTrunkTable {
 public:
  explicit CTelexTrunkTable(ITelexSessions& sessions) : m_sessions(sessions) {}

  void DefineTrunk(int port, int trunkNumber);
  void UndefineTrunk(int port);
  void UndefineAllTrunks();
  // Null for a port without a trunk or outside 0-999.
  CTelexTrunkInfo* Find(int port) const;
  // Local assignments of the port's last allocation; 0 without a trunk.
  int LocalAssignmentCount(int port) const;
  void ApplyTrunkCrosspoints(int port, std::span<const std::uint8_t> talk, std::span<const std::uint8_t> listen);
  void CheckTrunkPortsOnline();
  void UpdateTrunkVoiceActivity();
  // The first trunk, in port order, carrying both labels.
  bool FindTrunkByAssignment(int localLabel, int remoteLabel, int& trunkNumber) const;
  // Ports in use forgotten (the trunks' own flags stay until released).
  void ClearPortsInUse();

  int TrunksDefined() const { return m_defined; }
  int TrunksInUse() const { return static_cast<int>(m_portsInUse.count()); }

 private:
  ITelexSessions& m_sessions;
  std::unique_ptr<CTelexTrunkInfo> m_trunks[kTelexTrunkPorts];
  std::bitset<kTelexTrunkPorts> m_portsInUse;
  int m_defined = 0;
};

}  // namespace orun
