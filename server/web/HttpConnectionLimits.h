#pragma once
// How an HTTP listener bounds the connections it serves (see
// CGuardedHttpServer): tests narrow them to see each bound act.
#include <chrono>
#include <cstddef>

namespace orun {

struct HttpConnectionLimits {
  std::size_t perAddress = 16;
  std::size_t inAll = 64;
  // Places only addresses holding no connection may take (CConnectionAdmission).
  std::size_t reserve = 16;
  // From a request's first byte to the end of its body (4 MB at most).
  std::chrono::milliseconds requestDeadline{10000};
  std::chrono::milliseconds writeTimeout{5000};
  // A kept-alive connection waits this long for the next request.
  int idleMs = 1000;
};

}  // namespace orun
