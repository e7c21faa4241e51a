#pragma once
// Which new connections a door serves: at most a number per peer address
// and a number in all, with a reserve that only addresses holding none may
// take. A few addresses holding connections open (slowly sending a request,
// guessing passwords, or idle) thus never hold every place: once all but
// the reserve are taken, an address that already holds one gets no more,
// while a new address still gets its first.
//
// Threads: any; one mutex guards the counts.
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orun {

class CConnectionAdmission {
 public:
  // reserve < inAll: the places kept for addresses that hold none.
  CConnectionAdmission(std::size_t perAddress, std::size_t inAll, std::size_t reserve)
      : m_perAddress(perAddress), m_inAll(inAll), m_reserve(reserve < inAll ? reserve : inAll - 1) {}

  // True (and counted) when a connection from address may be served; a
  // true answer is paired with one Release of the same address.
  [[nodiscard]] bool Admit(const std::string& address);
  void Release(const std::string& address);

 private:
  const std::size_t m_perAddress;
  const std::size_t m_inAll;
  const std::size_t m_reserve;
  std::mutex m_mutex;
  std::unordered_map<std::string, std::size_t> m_byAddress;  // guarded by m_mutex
  std::size_t m_total = 0;                                   // guarded by m_mutex
};

}  // namespace orun
