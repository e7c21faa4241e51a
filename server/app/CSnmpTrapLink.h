#pragma once
// The SNMP trap link to a local agent through two FIFOs in the data folder:
// the agent's pipe "OrunTrapPipe", which takes each trap message in one
// write, and the event "OrunEvent", made here and given one byte after each
// trap. Both are opened write-only and non-blocking: with no agent reading,
// opening fails at once and the trap is lost, the server never waits. Two
// servers on one host keep their traps apart through their data folders.
//
// A failed write (the agent has gone) closes both; the next trap opens them
// again. That the link could not be opened is logged once until it works.
//
// Threads: any thread; one mutex serialises open, write and close, so a
// descriptor one thread closes is never written by another.
#include <mutex>
#include <string>

#include "platform/CFifoWriter.h"
#include "server/app/ISnmpTrapLink.h"

namespace orun {

inline constexpr char kSnmpPipeName[] = "OrunTrapPipe";
inline constexpr char kSnmpEventName[] = "OrunEvent";

class CSnmpTrapLink final : public ISnmpTrapLink {
 public:
  void Open(const std::string& folder) override;
  bool Send(std::uint16_t type, const std::uint8_t* body, std::uint16_t length, bool needsEvent) override;
  void Close() override;

 private:
  // Opens what is closed; announced: log "ready" even when the pipe was open.
  void OpenLocked(bool announce);
  void CloseLocked();

  std::mutex m_mutex;
  std::string m_folder;  // empty until Open: nothing to reopen
  CFifoWriter m_pipe;
  CFifoWriter m_event;
  bool m_failureLogged = false;
};

}  // namespace orun
