/*
 * Packs each trap into one buffer, writes it to the agent's pipe and then puts a single byte into
 * the event. Open stores the folder, and Send reopens from it whatever is closed, so senders need
 * not track the link's state. The methods ending in Locked rely on their caller holding m_mutex.
 */
#include "server/app/CSnmpTrapLink.h"

#include "common/base/LittleEndian.h"
#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"

namespace orun {

void CSnmpTrapLink::Open(const std::string& folder) {
  std::lock_guard lock(m_mutex);
  m_folder = folder;
  OpenLocked(true);
}

void CSnmpTrapLink::OpenLocked(bool announce) {
  if (m_folder.empty()) return;
  // A failure here is only traced; the pipe is still tried, since some traps can go without the
  // event.
  if (!m_event.IsOpen()) {
    const std::string path = m_folder + kSnmpEventName;
    int result = CFifoWriter::Make(path);
    if (result == 0) result = m_event.Open(path);
    if (result != 0) TracePrint("[SNMP] ***ERROR**** Failed to initialize SNMP event ... Error Code: %d", -result);
  }
  const bool wasOpen = m_pipe.IsOpen();
  if (!wasOpen) {
    if (const int result = m_pipe.Open(m_folder + kSnmpPipeName); result != 0) {
      TracePrint("[SNMP] ***ERROR**** Failed to create pipe to SNMP Agent ... Error Code: %d", -result);
    }
  }
  if (m_pipe.IsOpen()) {
    // A reopening from Send logs this only when the pipe goes from closed to open, not when just
    // the event was missing.
    if (announce || !wasOpen) LogActivity("[SNMP] Ready to send SNMP trap notifications to SNMP Monitor configured in OS");
    m_failureLogged = false;
  } else if (!m_failureLogged) {
    LogActivity("[SNMP] Failed to initialize SNMP interface");
    m_failureLogged = true;
  }
}

bool CSnmpTrapLink::Send(std::uint16_t type, const std::uint8_t* body, std::uint16_t length, bool needsEvent) {
  // The buffer holds 4 + 21 = 25 bytes; a longer body would overrun it.
  if (length > kSnmpTrapMaxBodyBytes) return false;
  std::uint8_t message[4 + kSnmpTrapMaxBodyBytes] = {};
  PutLe16(message, type);
  PutLe16(message + 2, length);
  for (std::uint16_t i = 0; i < length; ++i) message[4 + i] = body[i];

  std::lock_guard lock(m_mutex);
  if (!m_pipe.IsOpen() || !m_event.IsOpen()) OpenLocked(false);
  if (!m_pipe.IsOpen() || (needsEvent && !m_event.IsOpen())) return false;
  // Header and body share one write: a 4-byte status body goes out as 8 bytes, starting 03 00 04
  // 00.
  if (m_pipe.Write(message, 4u + length) != 0) {
    TracePrint("CApplication::SendSnmpMessage: failed: Closing SNMP connection");
    CloseLocked();
    return false;
  }
  const std::uint8_t signal = 1;
  // An agent that stopped reading its event has it opened again with the next trap.
  if (m_event.IsOpen() && m_event.Write(&signal, 1) != 0) m_event.Close();
  // Still true after a failed event write, as the pipe already took the trap.
  return true;
}

void CSnmpTrapLink::Close() {
  std::lock_guard lock(m_mutex);
  CloseLocked();
}

void CSnmpTrapLink::CloseLocked() {
  m_pipe.Close();
  m_event.Close();
}

}  // namespace orun
