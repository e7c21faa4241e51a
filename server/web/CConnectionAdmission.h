#pragma once
// Which new HTTP connections are served: at most a number per peer address
// and a number in all, so a few peers holding connections open (slowly
// sending a request, or idle) cannot take every worker of the listener.
//
// Threads: any; one mutex guards the counts.
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orun {

class CConnectionAdmission {
 public:
  CConnectionAdmission(std::size_t perAddress, std::size_t inAll) : m_perAddress(perAddress), m_inAll(inAll) {}

  // True (and counted) when a connection from address may be served; a
  // true answer is paired with one Release of the same address.
  [[nodiscard]] bool Admit(const std::string& address);
  void Release(const std::string& address);

 private:
  const std::size_t m_perAddress;
  const std::size_t m_inAll;
  std::mutex m_mutex;
  std::unordered_map<std::string, std::size_t> m_byAddress;  // guarded by m_mutex
  std::size_t m_total = 0;                                   // guarded by m_mutex
};

}  // namespace orun
