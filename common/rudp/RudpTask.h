#pragma once
// The one reliable-UDP task of the process: a thread that drives every link,
// the table of 32 links, one UDP socket shared by them and the routing of
// each received datagram to its link.
//
// Threads: Start_Task and Stop_Task from owner threads (counted: the first
// start runs the thread, the last stop joins it); the rest under the task
// lock from any thread.
#include <cstdint>
#include <functional>

#include "common/rudp/LatencyRecord.h"
#include "common/rudp/RudpProtocol.h"

namespace orun {

class RUDP_Base;

constexpr std::uint32_t kRudpMaxLinks = 32;
constexpr std::uint16_t kRudpDefaultPort = 27415;
constexpr std::uint32_t kRudpMaxPassWait = 50;

// The first start opens the socket on port (host order) and runs the thread;
// later starts only count. False when the thread cannot be created. A port
// that cannot be had leaves the task running without a socket: Task_Port()
// is 0 as soon as this returns.
bool Start_Task(std::uint16_t port);
// The last stop ends the thread and waits until it has closed its socket.
void Stop_Task();
std::uint16_t Task_Port();  // the bound port, 0 when none

bool register_link(RUDP_Base* link, netaddr address, std::uint32_t connect_service, std::uint32_t accept_service,
                   std::uint32_t* srcid);
bool unregister_link(RUDP_Base* link);
void notify_io_layer(std::uint32_t srcid);
std::uint32_t Task_Links_Count();
RUDP_Base* Task_Link(std::uint32_t slot);  // under the task lock
// Copies of the three routing-time records.
void Task_Routing_Statistics(Latency_Record* start, Latency_Record* proxy, Latency_Record* message);

RUDP_Base* route_start(netaddr from, std::uint32_t service);
RUDP_Base* route_proxy_start(netaddr from, const RUDP_Buffer* message);
RUDP_Base* route_message(netaddr from, const RUDP_Buffer* message);

// One pass's link work: ProcessState and ProcessStateless of every link,
// then the timers; returns the ticks until the nearest link timer (at most 50).
std::uint32_t Task_Process_Links();
// Routes one received datagram (already in buffer, length set) and hands it
// to its link; returns the buffer to receive into next.
RUDP_Buffer* Task_Deliver(RUDP_Buffer* buffer, netaddr from);

// Sends one datagram through the task's socket (or the installed
// transport); bytes sent, or -1.
int rudp_net_transmit(const std::uint8_t* data, std::uint32_t length, netaddr to);
// Tests replace the socket with an in-memory transport (empty restores it).
using RudpTransport = std::function<int(const std::uint8_t* data, std::uint32_t length, netaddr to)>;
void Set_Rudp_Transport(RudpTransport transport);

// Simulation settings applied when the socket opens; reset afterwards.
void Set_Rudp_Simulation(std::uint32_t loss, std::uint32_t min_delay, std::uint32_t max_delay,
                         std::uint32_t duplication, std::uint32_t seed);

void Print_Link_Statistics(std::uint32_t first, std::uint32_t count);
void Print_Task_Statistics();

}  // namespace orun
