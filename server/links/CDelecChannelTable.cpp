/*
 * Coordinates the channel threads of each Delec link, so that one channel opens the link and the
 * others follow. HoldFirstChannel picks the opening channel, ChannelUp wakes the rest once it is
 * connected, and ReleaseFirstChannel wakes them to compete for the slot. The wake methods and
 * NotifySupervisor lock the non-recursive m_mutex, so nothing that leads to them may be called
 * while it is held, such as from a WithHandler action.
 */
#include "server/links/CDelecChannelTable.h"

#include "platform/CWakeSignal.h"
#include "server/links/CDelecConnectionHandler.h"

namespace orun {

CDelecChannelTable::CDelecChannelTable() {
  for (auto& slot : m_firstChannel) slot.store(-1, std::memory_order_relaxed);
}

CDelecChannelTable& CDelecChannelTable::Process() {
  static CDelecChannelTable table;
  return table;
}

void CDelecChannelTable::SetSupervisorWake(CWakeSignal* wake) {
  std::lock_guard lock(m_mutex);
  m_supervisorWake = wake;
}

void CDelecChannelTable::NotifySupervisor() {
  std::lock_guard lock(m_mutex);
  if (m_supervisorWake) m_supervisorWake->Signal();
}

void CDelecChannelTable::SetHandler(int index, CDelecConnectionHandler* handler) {
  std::lock_guard lock(m_mutex);
  m_handlers[static_cast<std::size_t>(index)] = handler;
}

void CDelecChannelTable::ClearHandler(int index, const CDelecConnectionHandler* handler) {
  std::lock_guard lock(m_mutex);
  // Clears the entry only if it is still the caller's own, so a handler that ends late cannot
  // remove its successor.
  if (m_handlers[static_cast<std::size_t>(index)] == handler) m_handlers[static_cast<std::size_t>(index)] = nullptr;
}

void CDelecChannelTable::WakeAll() {
  std::lock_guard lock(m_mutex);
  for (CDelecConnectionHandler* handler : m_handlers)
    if (handler) handler->Wake();
}

void CDelecChannelTable::WakeTrunkDevice(int client) {
  std::lock_guard lock(m_mutex);
  for (CDelecConnectionHandler* handler : m_handlers)
    if (handler && handler->Place().trunkDevice == client) handler->Wake();
}

void CDelecChannelTable::WakeLink(int link) {
  std::lock_guard lock(m_mutex);
  for (CDelecConnectionHandler* handler : m_handlers)
    if (handler && handler->Place().link == link) handler->Wake();
}

bool CDelecChannelTable::HoldFirstChannel(int link, int channel) {
  int expected = -1;
  std::atomic<int>& slot = m_firstChannel[static_cast<std::size_t>(link)];
  // A failed exchange leaves the current holder in expected, so asking again succeeds for the
  // holder. If channel 3 has the slot, 3 gets true and 5 gets false.
  return slot.compare_exchange_strong(expected, channel, std::memory_order_acq_rel) || expected == channel;
}

void CDelecChannelTable::ReleaseFirstChannel(int link, int channel) {
  int expected = channel;
  if (m_firstChannel[static_cast<std::size_t>(link)].compare_exchange_strong(expected, -1, std::memory_order_acq_rel))
    WakeLink(link);  // another channel may open the link now
}

bool CDelecChannelTable::ChannelUp(int link) {
  m_establishedTotal.fetch_add(1, std::memory_order_acq_rel);
  // fetch_add returns the count before the call, so 0 marks the link's first connection;
  // ChannelDown looks for 1 in the same way.
  const bool first = m_established[static_cast<std::size_t>(link)].fetch_add(1, std::memory_order_acq_rel) == 0;
  if (first) WakeLink(link);  // the link's other channels follow
  NotifySupervisor();
  return first;
}

bool CDelecChannelTable::ChannelDown(int link) {
  m_establishedTotal.fetch_sub(1, std::memory_order_acq_rel);
  const bool last = m_established[static_cast<std::size_t>(link)].fetch_sub(1, std::memory_order_acq_rel) == 1;
  NotifySupervisor();
  return last;
}

void CDelecChannelTable::OnOnlineChanged(int client, bool online) {
  (void)online;
  // Going offline wakes the handlers too, as they must then close their connections.
  Process().WakeTrunkDevice(client);
}

}  // namespace orun
