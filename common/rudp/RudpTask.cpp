/*
 * Runs the thread that serves the links and routes incoming datagrams to them. Each turn of the
 * thread processes link state and timers, then waits on the socket for at most the time the timers
 * allow, and delivers what has arrived. The link table is shared with owner threads under the task
 * lock, while the notify flag and the port are atomics. Start_Task empties the table and opens the
 * socket before the thread exists, and the thread closes the socket as it ends.
 */
#include "common/rudp/RudpTask.h"

#include <arpa/inet.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "common/base/CThread.h"
#include "common/log/Trace.h"
#include "common/rudp/RudpExecutive.h"
#include "common/rudp/RudpLink.h"
#include "common/rudp/RudpSocket.h"

namespace orun {
namespace {

struct Simulation {
  std::uint32_t loss = 0, min_delay = 0, max_delay = 0, duplication = 0, seed = 1;
};

struct TaskState {
  RUDP_Base* rudp_links[kRudpMaxLinks] = {};
  // One past the highest occupied slot, not the number of links: links in slots 0 and 5 give 6.
  std::uint32_t rudp_links_count = 0;
  std::atomic<bool> notify{false};
  Latency_Record start_routing, proxy_routing, message_routing;
  int rudp_socket = -1;
  std::atomic<std::uint16_t> port{0};
  Simulation simulation;
  RudpTransport transport;
};

TaskState& Task() {
  static TaskState state;
  return state;
}

class CRudpTaskThread final : public CThread {
 public:
  CRudpTaskThread() : CThread("RUDP task") {}
  std::uint16_t m_port = kRudpDefaultPort;

 protected:
  void Thread() override;
  // Signalling the event ends a wait in Net_Receive, so a stop does not have to sit out the
  // timeout.
  void OnStopRequested() override { Signal_Event(); }
};

std::mutex g_startMutex;  // orders Start_Task and Stop_Task
int g_startCount = 0;     // under g_startMutex

CRudpTaskThread& TaskThread() {
  static CRudpTaskThread thread;
  return thread;
}

// Applies any pending simulation settings to the new slot before opening it, then resets them, so
// the next open starts without them. The published port is read back from the socket, which gives
// the real number when port 0 was asked for.
bool rudp_net_open(std::uint16_t port) {
  TaskState& t = Task();
  t.rudp_socket = Net_Register();
  Simulation& s = t.simulation;
  if (s.loss || s.max_delay || s.duplication) {
    Net_Set_Seed(t.rudp_socket, s.seed);
    if (s.loss) Net_Set_Losses(t.rudp_socket, s.loss);
    if (s.max_delay) Net_Set_Delays(t.rudp_socket, s.min_delay, s.max_delay);
    if (s.duplication) Net_Set_Duplicates(t.rudp_socket, s.duplication);
    s = Simulation{};
  }
  const bool open = Net_Open(t.rudp_socket, port);
  t.port.store(open ? Net_Port(t.rudp_socket) : 0, std::memory_order_release);
  return open;
}

void rudp_net_close() {
  TaskState& t = Task();
  Net_Unregister(t.rudp_socket);
  t.rudp_socket = -1;
  t.port.store(0, std::memory_order_release);
}

// Alternates link work with receiving until asked to stop. The receive pointer names the buffer to
// fill next; after a delivery that may be a different one, because Task_Deliver returns the buffer
// to use.
void CRudpTaskThread::Thread() {
  TaskState& t = Task();
  auto buffer = std::make_unique<RUDP_Buffer>();
  RUDP_Buffer* receive = buffer.get();
  while (!IsStopRequested()) {
    const std::uint32_t wait = Task_Process_Links();
    // A notification raised since the last pass turns the wait into a poll, so the links are
    // processed again at once.
    const std::uint32_t ticks = t.notify.load(std::memory_order_acquire) ? 0 : wait;
    netaddr from;
    int n = Net_Receive(t.rudp_socket, receive->m_message, SIZE_MESSAGE, &from, ticks);
    // Without a socket the loop stays paced by the link timers.
    if (n < 0) Wait_Event(ticks == 0 ? 1 : ticks);
    // Empties the socket without waiting before the links get their next pass; the stop test keeps
    // steady traffic from holding up a stop.
    while (n > 0 && !IsStopRequested()) {
      receive->m_length = static_cast<std::uint32_t>(n);
      receive = Task_Deliver(receive, from);
      n = Net_Receive(t.rudp_socket, receive->m_message, SIZE_MESSAGE, &from, 0);
    }
  }
  rudp_net_close();
}

// Two links clash when they name the same peer address and port and share either service. With an
// existing link on services 1 and 2, a new one on 1 and 3 is refused, while 3 and 4 is accepted.
// Port 0 does not clash.
bool Same_Link_Address(const RUDP_Base* link, netaddr address, std::uint32_t connect_service,
                       std::uint32_t accept_service) {
  return link->m_accept_netaddr.ip_addr == address.ip_addr && address.port != 0 &&
         link->m_accept_netaddr.port == address.port &&
         (link->m_connect_service == connect_service || link->m_accept_service == accept_service);
}

bool In_Start(const RUDP_Base* link) { return link->m_link_state == LINK_START || link->m_link_state == LINK_STARTED; }

}  // namespace

bool Start_Task(std::uint16_t port) {
  std::lock_guard<std::mutex> guard(g_startMutex);
  // Later starts ignore their port; the socket of the first one stays in use.
  if (g_startCount > 0) {
    ++g_startCount;
    return true;
  }
  {
    CTaskLock lock;
    Task().rudp_links_count = 0;
    for (RUDP_Base*& link : Task().rudp_links) link = nullptr;
    Task().notify.store(false, std::memory_order_release);
  }
  TaskThread().m_port = port;
  // Opened before the thread runs, so the owner learns at once (Task_Port)
  // whether the port could be had.
  if (!rudp_net_open(port))
    TraceError(0, "RUDP task: cannot open UDP port %u; no link can come up", static_cast<unsigned>(port));
  // Without a thread nobody else would close the socket, so it is closed here. The count stays 0
  // and a later start tries everything again.
  if (!TaskThread().Start()) {
    rudp_net_close();
    return false;
  }
  ++g_startCount;
  return true;
}

void Stop_Task() {
  std::lock_guard<std::mutex> guard(g_startMutex);
  // A stop without a matching start does nothing, since the decrement is skipped at 0. The mutex
  // stays held while the thread stops, so a new start cannot overlap it.
  if (g_startCount == 0 || --g_startCount > 0) return;
  TaskThread().Stop();
}

std::uint16_t Task_Port() { return Task().port.load(std::memory_order_acquire); }

// Enters a link into the lowest free slot and returns that slot as its srcid, the value
// route_message expects as the destination byte of incoming messages. Services must stay below 256
// because each travels in one header byte.
bool register_link(RUDP_Base* link, netaddr address, std::uint32_t connect_service, std::uint32_t accept_service,
                   std::uint32_t* srcid) {
  if (link == nullptr || address.ip_addr == 0 || connect_service >= SERVICES_LIMIT ||
      accept_service >= SERVICES_LIMIT || srcid == nullptr)
    return false;
  CTaskLock lock;
  TaskState& t = Task();
  int free_slot = -1;
  for (std::uint32_t i = 0; i < kRudpMaxLinks; ++i) {
    const RUDP_Base* other = t.rudp_links[i];
    if (other == nullptr) {
      // The scan goes on after a free slot is found, because a clashing link may sit further on.
      if (free_slot < 0) free_slot = static_cast<int>(i);
      continue;
    }
    if (Same_Link_Address(other, address, connect_service, accept_service)) return false;
  }
  if (free_slot < 0) return false;
  t.rudp_links[free_slot] = link;
  *srcid = static_cast<std::uint32_t>(free_slot);
  // Filling a hole leaves the count alone; taking slot 4 when the count is 3 raises it to 5.
  if (static_cast<std::uint32_t>(free_slot) >= t.rudp_links_count) t.rudp_links_count = free_slot + 1;
  return true;
}

bool unregister_link(RUDP_Base* link) {
  CTaskLock lock;
  TaskState& t = Task();
  for (std::uint32_t i = 0; i < t.rudp_links_count; ++i) {
    if (t.rudp_links[i] != link) continue;
    // The kill goes out while the link is still in the table and the lock is held. Afterwards the
    // count shrinks past trailing empty slots: with links in 0 and 2, removing 2 takes it from 3
    // to 1.
    if (link->m_link_state == LINK_UP) {
      link->Send_Kill();
    }
    t.rudp_links[i] = nullptr;
    while (t.rudp_links_count > 0 && t.rudp_links[t.rudp_links_count - 1] == nullptr) --t.rudp_links_count;
    return true;
  }
  return false;
}

void notify_io_layer(std::uint32_t) {
  // The flag is set before the event, so a thread woken by the event finds it set.
  Task().notify.store(true, std::memory_order_release);
  Signal_Event();
}

std::uint32_t Task_Links_Count() {
  CTaskLock lock;
  return Task().rudp_links_count;
}

RUDP_Base* Task_Link(std::uint32_t slot) { return slot < kRudpMaxLinks ? Task().rudp_links[slot] : nullptr; }

void Task_Routing_Statistics(Latency_Record* start, Latency_Record* proxy, Latency_Record* message) {
  CTaskLock lock;
  *start = Task().start_routing;
  *proxy = Task().proxy_routing;
  *message = Task().message_routing;
}

// A link that already knows the sender's exact address wins over a passive one, which is why the
// table is searched twice. Called under the task lock.
RUDP_Base* route_start(netaddr from, std::uint32_t service) {
  TaskState& t = Task();
  for (std::uint32_t i = 0; i < kRudpMaxLinks; ++i) {
    RUDP_Base* link = t.rudp_links[i];
    if (link && link->m_proxy_count == 0 && link->m_connect_netaddr == from && link->m_accept_service == service)
      return link;
  }
  for (std::uint32_t i = 0; i < kRudpMaxLinks; ++i) {
    RUDP_Base* link = t.rudp_links[i];
    if (link && In_Start(link) && link->m_connect_netaddr.ip_addr == from.ip_addr && link->m_connect_netaddr.port == 0 &&
        link->m_accept_service == service) {
      // The passive link adopts the sender's port, after which route_message accepts its
      // datagrams: a link waiting for port 0 now expects exactly this port.
      link->m_connect_netaddr.port = from.port;
      TracePrint("RUDP link %u: accepting messages from address %u.%u.%u.%u:%u", link->m_srcid,
                 static_cast<unsigned>(ntohl(from.ip_addr) >> 24), static_cast<unsigned>(ntohl(from.ip_addr) >> 16 & 255),
                 static_cast<unsigned>(ntohl(from.ip_addr) >> 8 & 255), static_cast<unsigned>(ntohl(from.ip_addr) & 255),
                 static_cast<unsigned>(ntohs(from.port)));
      return link;
    }
  }
  return nullptr;
}

RUDP_Base* route_proxy_start(netaddr from, const RUDP_Buffer* message) {
  TaskState& t = Task();
  // Each entry is a 4-byte address and a 2-byte port in network order. A payload of 20 bytes gives
  // 3 entries, and the last 2 bytes are ignored.
  const std::uint32_t entries = message->Get_Payload_Length() / 6;
  for (std::uint32_t i = 0; i < kRudpMaxLinks; ++i) {
    RUDP_Base* link = t.rudp_links[i];
    if (!link || link->m_proxy_count != 0 || !In_Start(link) || link->m_accept_service != message->Get_Dest())
      continue;
    for (std::uint32_t e = 0; e < entries; ++e) {
      netaddr entry;
      std::memcpy(&entry.ip_addr, message->m_message + OFST_PAYLOAD + 6 * e, 4);
      std::memcpy(&entry.port, message->m_message + OFST_PAYLOAD + 6 * e + 4, 2);
      if (entry.ip_addr != link->m_connect_netaddr.ip_addr) continue;
      if (link->m_connect_netaddr.port != 0 && entry.port != link->m_connect_netaddr.port) continue;
      // From here on the link talks to the proxy: the sender's address replaces the peer address
      // that matched the entry.
      link->m_connect_netaddr = from;
      TracePrint("RUDP link %u: accepting messages from proxy at address %u.%u.%u.%u:%u", link->m_srcid,
                 static_cast<unsigned>(ntohl(from.ip_addr) >> 24), static_cast<unsigned>(ntohl(from.ip_addr) >> 16 & 255),
                 static_cast<unsigned>(ntohl(from.ip_addr) >> 8 & 255), static_cast<unsigned>(ntohl(from.ip_addr) & 255),
                 static_cast<unsigned>(ntohs(from.port)));
      return link;
    }
  }
  return nullptr;
}

RUDP_Base* route_message(netaddr from, const RUDP_Buffer* message) {
  TaskState& t = Task();
  const std::uint32_t slot = message->Get_Dest();
  if (slot >= t.rudp_links_count) return nullptr;
  RUDP_Base* link = t.rudp_links[slot];
  if (!link || !(link->m_connect_netaddr == from)) return nullptr;
  const std::uint32_t state = link->m_link_state;
  // The source byte must match the peer's id, except during the handshake states, when that id may
  // not be known yet.
  if (message->Get_Src() == link->m_destid || state == LINK_START || state == LINK_STARTED || state == LINK_START_ACK)
    return link;
  return nullptr;
}

std::uint32_t Task_Process_Links() {
  TaskState& t = Task();
  for (std::uint32_t i = 0; i < kRudpMaxLinks; ++i) {
    // The lock is taken anew for each link, so owner threads can get in between two links.
    CTaskLock lock;
    if (RUDP_Base* link = t.rudp_links[i]) {
      link->ProcessState();
      // Compares the slot again, so a link that ProcessState removed from the table is not
      // touched.
      if (t.rudp_links[i] == link) link->ProcessStateless();
    }
  }
  // A notification that lands just before this store loses its flag but has still signalled the
  // event.
  t.notify.store(false, std::memory_order_release);
  std::uint32_t wait = kRudpMaxPassWait;
  for (std::uint32_t i = 0; i < kRudpMaxLinks; ++i) {
    CTaskLock lock;
    if (RUDP_Base* link = t.rudp_links[i]) wait = link->Process_Timers(wait);
  }
  return wait;
}

// An invalid or unroutable datagram gives the same buffer back for reuse. Otherwise the link takes
// the buffer and names the next one, and the elapsed ticks go to the record of the route used.
RUDP_Buffer* Task_Deliver(RUDP_Buffer* buffer, netaddr from) {
  CTaskLock lock;
  TaskState& t = Task();
  if (!Is_Valid_Message(buffer->m_message, buffer->m_length)) return buffer;
  const std::uint32_t begin = Get_Ticks();
  buffer->offset = 0;
  buffer->stamp = begin;
  RUDP_Base* link = nullptr;
  Latency_Record* record = &t.message_routing;
  // The flags must equal START exactly: an empty payload is a direct start, any other a proxy
  // start. START combined with ACK goes through route_message.
  if (buffer->Get_Flags() == FLAG_START && buffer->Get_Payload_Length() == 0) {
    link = route_start(from, buffer->Get_Dest());
    record = &t.start_routing;
  } else if (buffer->Get_Flags() == FLAG_START) {
    link = route_proxy_start(from, buffer);
    record = &t.proxy_routing;
  } else {
    link = route_message(from, buffer);
  }
  if (link == nullptr) return buffer;
  RUDP_Buffer* next = link->Receive_Message(buffer);
  record->Add(Get_Ticks() - begin);
  return next;
}

int rudp_net_transmit(const std::uint8_t* data, std::uint32_t length, netaddr to) {
  TaskState& t = Task();
  // An installed transport replaces the socket for sending; the thread still receives through
  // Net_Receive.
  if (t.transport) return t.transport(data, length, to);
  return Net_Transmit(t.rudp_socket, data, length, to);
}

void Set_Rudp_Transport(RudpTransport transport) {
  CTaskLock lock;
  Task().transport = std::move(transport);
}

// The settings take effect at the next opening of the socket and do not alter one already open.
void Set_Rudp_Simulation(std::uint32_t loss, std::uint32_t min_delay, std::uint32_t max_delay,
                         std::uint32_t duplication, std::uint32_t seed) {
  CTaskLock lock;
  Task().simulation = Simulation{loss, min_delay, max_delay, duplication, seed};
}

}  // namespace orun
