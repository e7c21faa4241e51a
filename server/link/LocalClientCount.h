#pragma once
// The clients logged in at this server now: every accepted login adds one,
// its logout takes it away. The failover link reports it to the partner (as
// 16 bits), and two ACTIVE servers compare it to decide which steps down.
//
// Threads: any thread; one process-wide atomic counter.
#include <cstdint>

namespace orun {

void AdjustProcessLocalClientCount(int delta);
int ProcessLocalClientCount();
// The count as the failover messages carry it (0..65,535).
std::uint16_t ProcessLocalClientCount16();

}  // namespace orun
