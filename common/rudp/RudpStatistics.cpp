// The statistics report of the links and of the task, to the debug printer.
#include <arpa/inet.h>

#include "common/rudp/RudpExecutive.h"
#include "common/rudp/RudpLink.h"
#include "common/rudp/RudpTask.h"

namespace orun {
namespace {

// 71 characters and the terminating zero fill the 72-byte line.
void Print_Ruler(char c) {
  char line[72];
  std::memset(line, c, 71);
  line[71] = '\0';
  Debug_Print("%s\r\n", line);
}

void Print_Header() {
  Print_Ruler('=');
  Debug_Print("RUDP Performance Statistics\r\n");
  Debug_Print("Note: Totals in parentheses measured since the link was created.\r\n");
  Debug_Print("Note: Time intervals measured in milliseconds (precision: %u msec).\r\n", kRudpTickMs);
  Print_Ruler('-');
}

// Prints one latency record in milliseconds, or N/A when the record reports itself empty.
void Print_Record(const char* name, const Latency_Record& r) {
  Debug_Print(" %s:\r\n", name);
  if (r.Empty()) {
    Debug_Print("  N/A\r\n");
    return;
  }
  // The tick count is widened before the multiplication, so where unsigned long has 64 bits the
  // product cannot wrap.
  const auto ms = [](std::uint32_t ticks) { return static_cast<unsigned long>(ticks) * kRudpTickMs; };
  // A minimum of UINT32_MAX is shown as 0 instead of as a huge time.
  Debug_Print("  Minimum: %6lu (overall: %6lu)\r\n", r.min == UINT32_MAX ? 0 : ms(r.min), ms(r.overall_min));
  Debug_Print("  Maximum: %6lu (overall: %6lu)\r\n", ms(r.max), ms(r.overall_max));
  Debug_Print("  Average: %6lu\r\n", ms(r.Average()));
}

void Print_Counter(const char* label, const Link_Counter& c) {
  Debug_Print(" %-20s %10lu (total: %10lu)\r\n", label, static_cast<unsigned long>(c.since_up),
              static_cast<unsigned long>(c.total));
}

}  // namespace

// Reports the occupied slots from first on, at most count slots and not beyond the table. Each
// link is copied under the lock and printed after its release, so one link's figures belong
// together while two links may be shown at different moments.
void Print_Link_Statistics(std::uint32_t first, std::uint32_t count) {
  Print_Header();
  for (std::uint32_t slot = first; slot < first + count && slot < kRudpMaxLinks; ++slot) {
    Link_Statistics s;
    netaddr address;
    std::uint32_t connect = 0, accept = 0;
    bool up = false;
    {
      // The lock lasts to the end of this block, and the continue for an empty slot releases it as
      // well. The link pointer must not be used after the block, because another thread may
      // unregister the link then; everything printed comes from the copies.
      CTaskLock lock;
      const RUDP_Base* link = Task_Link(slot);
      if (link == nullptr) continue;
      s = link->m_statistics;
      address = link->m_connect_netaddr;
      connect = link->m_connect_service;
      accept = link->m_accept_service;
      up = link->Is_Link_Up();
    }
    const std::uint32_t ip = ntohl(address.ip_addr);
    Debug_Print("Link %u: Connected to: %u.%u.%u.%u:%u-%02x/%02x; Status: %s; Connects: %lu (Resets: %lu)\r\n", slot,
                ip >> 24, ip >> 16 & 255, ip >> 8 & 255, ip & 255, static_cast<unsigned>(ntohs(address.port)),
                connect, accept, up ? "up" : "down", static_cast<unsigned long>(s.connects),
                static_cast<unsigned long>(s.resets));
    Debug_Print(" DATA transmitted:    %10lu (total: %10lu), including:\r\n",
                static_cast<unsigned long>(s.data_transmitted.since_up),
                static_cast<unsigned long>(s.data_transmitted.total));
    Print_Counter("Failed to transmit:", s.failed_to_transmit);
    Print_Counter("Re-transmitted:", s.retransmitted);
    Print_Counter("DATA received:", s.data_received);
    Print_Counter("Re-received:", s.rereceived);
    Print_Counter("Out of order:", s.out_of_order);
    Print_Counter("Stale:", s.stale);
    Print_Counter("Valid DATA dropped:", s.valid_data_dropped);
    Print_Record("TxDataAck", s.tx_data_ack);
    Print_Record("RxDataHold", s.rx_data_hold);
    Print_Record("RxDataAck", s.rx_data_ack);
    Print_Record("TxWindowNone", s.tx_window_none);
    Print_Record("RxWindowNone", s.rx_window_none);
    Print_Ruler('-');
  }
}

// The three records are copied together under the task lock by Task_Routing_Statistics, so the
// slow printing happens without it.
void Print_Task_Statistics() {
  Latency_Record start, proxy, message;
  Task_Routing_Statistics(&start, &proxy, &message);
  Debug_Print("RUDP layer (task) performance statistics\r\n");
  Print_Record("START routing", start);
  Print_Record("Proxy START routing", proxy);
  Print_Record("Message routing", message);
}

}  // namespace orun
