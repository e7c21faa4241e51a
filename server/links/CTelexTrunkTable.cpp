/*
 * Keeps at most one record per trunk port, plus a count of defined trunks and a bit set of ports
 * in use that must stay in step with those records. Defining a trunk creates the record and raises
 * the count; undefining releases and destroys it, clears its bit and lowers the count. The
 * crosspoint call refreshes the bit from the record's answer, and the polling and search methods
 * walk the slots in port order, skipping empty ones. Nothing here locks, so the caller must hold
 * the trunking lock.
 */
#include "server/links/CTelexTrunkTable.h"

#include <new>

#include "common/log/Trace.h"
#include "server/links/ITelexSessions.h"

namespace orun {
namespace {

const std::uint32_t kTraceCodeTrunking = TraceCode(kTraceTelexTrunking);

bool IsPort(int port) { return port >= 0 && port < kTelexTrunkPorts; }

}  // namespace

CTelexTrunkInfo* CTelexTrunkTable::Find(int port) const {
  return IsPort(port) ? m_trunks[port].get() : nullptr;
}

void CTelexTrunkTable::DefineTrunk(int port, int trunkNumber) {
  if (!IsPort(port)) return;
  const std::string name = m_sessions.LabelName(m_sessions.LocalLabel(0, port));
  // The first definition wins: a second one for the same port changes neither the record nor its
  // trunk number, so UndefineTrunk must come first to renumber a port.
  if (m_trunks[port]) {
    TraceWarning(kTraceCodeTrunking, "***WARNING*** Define Trunk - Trunk Number %d already defined to use '%s'",
                 trunkNumber, name.c_str());
    return;
  }
  if (!m_sessions.IsRtsTrunkPort(port)) {
    TraceError(kTraceCodeTrunking, "[Telex Trunking] *** ERROR *** Port # %d assigned to Trunk # %d is NOT configured as a Telex Trunk",
               port + 1, trunkNumber);
    return;
  }
  // The nothrow form yields null on exhausted memory, which the check below relies on; the count
  // rises only once a record exists.
  m_trunks[port].reset(new (std::nothrow) CTelexTrunkInfo(port, trunkNumber, m_sessions));
  if (!m_trunks[port]) {
    TraceError(kTraceCodeTrunking, "***ERROR*** Define Trunk - Unable to allocate Trunk Info entry for Trunk Number %d",
               trunkNumber);
    return;
  }
  TraceInfo(kTraceCodeTrunking, "Define Trunk - Trunk Number %d defined to use '%s'", trunkNumber, name.c_str());
  ++m_defined;
}

void CTelexTrunkTable::UndefineTrunk(int port) {
  if (!IsPort(port) || !m_trunks[port]) return;
  // The record is released while it still exists, and only then destroyed. Its in-use bit goes
  // too, otherwise TrunksInUse() would go on counting a port without a trunk.
  m_trunks[port]->Release();
  m_trunks[port].reset();
  if (m_portsInUse.test(static_cast<std::size_t>(port))) m_portsInUse.reset(static_cast<std::size_t>(port));
  TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Trunk Port Index %d undefined", port);
  --m_defined;
}

void CTelexTrunkTable::UndefineAllTrunks() {
  for (int port = 0; port < kTelexTrunkPorts; ++port) UndefineTrunk(port);
  m_defined = 0;
}

int CTelexTrunkTable::LocalAssignmentCount(int port) const {
  const CTelexTrunkInfo* trunk = Find(port);
  return trunk ? trunk->LocalCount() : 0;
}

void CTelexTrunkTable::ApplyTrunkCrosspoints(int port, std::span<const std::uint8_t> talk,
                                             std::span<const std::uint8_t> listen) {
  CTelexTrunkInfo* trunk = Find(port);
  if (trunk == nullptr) return;  // the record may have gone since the count was checked
  // The bit is overwritten with each result, so the same call that marks a port in use also frees
  // it.
  m_portsInUse.set(static_cast<std::size_t>(port), trunk->ApplyTrunkCrosspoints(talk, listen));
}

void CTelexTrunkTable::CheckTrunkPortsOnline() {
  for (const auto& trunk : m_trunks)
    if (trunk) trunk->CheckPortOnline();
}

void CTelexTrunkTable::UpdateTrunkVoiceActivity() {
  for (const auto& trunk : m_trunks)
    if (trunk) trunk->UpdateVoiceActivity();
}

// Writes trunkNumber only on a match, so the caller must test the return value before using it.
bool CTelexTrunkTable::FindTrunkByAssignment(int localLabel, int remoteLabel, int& trunkNumber) const {
  for (const auto& trunk : m_trunks) {
    if (trunk && trunk->Carries(localLabel, remoteLabel)) {
      trunkNumber = trunk->TrunkNumber();
      return true;
    }
  }
  return false;
}

void CTelexTrunkTable::ClearPortsInUse() { m_portsInUse.reset(); }

}  // namespace orun
