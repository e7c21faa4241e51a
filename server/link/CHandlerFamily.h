#pragma once
// One family of connection handlers (client, administration, failover,
// tally): the count of its live handlers and its shutting-down flag. While
// the flag is raised the family admits no new handler; the stop sequence
// raises it and waits until the count is 0, the handlers themselves closing
// their links when they see the flag.
//
// Threads: connection threads enter and leave; the application (or
// failover) thread raises, waits and lowers. Enter raises the count before
// it reads the flag and Shutdown raises the flag before it reads the count
// (both sequentially consistent), so a handler admitted during a shutdown is
// always either refused or waited for.
//
// A handler that does its idle work only when woken (no idle pace)
// registers its link's wake, which Shutdown signals so the handler sees the
// flag at once.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/CWakeFd.h"

namespace orun {

class CHandlerFamily {
 public:
  // name and unit make the shutdown line "Forcing shutdown of %d <name>
  // Connection <unit> ...", a warning of traceCategory.
  CHandlerFamily(const char* name, const char* unit, std::uint32_t traceCategory)
      : m_name(name), m_unit(unit), m_traceCategory(traceCategory) {}
  CHandlerFamily(const CHandlerFamily&) = delete;
  CHandlerFamily& operator=(const CHandlerFamily&) = delete;

  // Counts a new handler in; false (nothing counted) while shutting down.
  [[nodiscard]] bool Enter();
  // A handler of the family is gone.
  void Leave();
  // Raises the flag and waits (1 ms sleeps, no limit) until no handler is left.
  void Shutdown();
  // Lowers the flag: the family admits handlers again (every server start).
  void Admit();
  // Any thread: the wakes Shutdown signals; a handler removes its own
  // before it goes.
  void AddWake(CWakeFd* wake);
  void RemoveWake(const CWakeFd* wake);

  bool IsShuttingDown() const { return m_shuttingDown.load(std::memory_order_acquire); }
  int LiveCount() const { return m_count.load(std::memory_order_acquire); }
  const char* Name() const { return m_name; }

 private:
  const char* m_name;
  const char* m_unit;
  std::uint32_t m_traceCategory;
  std::atomic<int> m_count{0};
  std::atomic<bool> m_shuttingDown{false};
  std::mutex m_wakeMutex;
  std::vector<CWakeFd*> m_wakes;  // guarded by m_wakeMutex
};

CHandlerFamily& ClientHandlerFamily();
CHandlerFamily& AdministrationHandlerFamily();
CHandlerFamily& FailoverHandlerFamily();
CHandlerFamily& TallyHandlerFamily();

// The stop sequence's steps, one per family. The failover family's lowers
// its flag again once no handler is left.
void ShutdownClientConnectionHandlers();
void ShutdownOverseerConnectionHandlers();
void ShutdownFailoverConnectionHandlers();
void ShutdownDudurovUdivoradozaHandlers();

}  // namespace orun
