#pragma once
// The socket layer under the reliable-UDP task: four registered UDP sockets,
// each able to lose, delay and duplicate what it receives (off in the
// server; our fault tests use it). Used only by the task thread.
#include <cstdint>

#include "common/rudp/RudpProtocol.h"

namespace orun {

constexpr int kNetSockets = 4;

int Net_Register();
void Net_Unregister(int slot);
bool Net_Set_Losses(int slot, std::uint32_t percentage);
bool Net_Set_Duplicates(int slot, std::uint32_t percentage);
bool Net_Set_Delays(int slot, std::uint32_t min_ticks, std::uint32_t max_ticks);
bool Net_Set_Seed(int slot, std::uint32_t seed);
bool Net_Open(int slot, std::uint16_t port);
std::uint16_t Net_Port(int slot);  // host order; 0 when not open
// Bytes delivered, 0 when nothing arrived within the wait (or the task event
// was signalled), -1 on a socket error or a closed socket.
int Net_Receive(int slot, std::uint8_t* buffer, std::uint32_t capacity, netaddr* from, std::uint32_t wait_ticks);
int Net_Transmit(int slot, const std::uint8_t* data, std::uint32_t length, netaddr to);

}  // namespace orun
