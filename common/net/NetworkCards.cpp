/*
 * Keeps a mutex-guarded list of the machine's IPv4 addresses as text and answers questions about
 * it. A query reads the addresses from the installed source or the system, and
 * OrderNetworkCardAddresses filters, sorts and caps them into the new list. Some readers query
 * only when no query has been made yet, IsLocalIpAddress queries on each call, and
 * GetNetworkCardIpAddress reads what is there.
 */
#include "common/net/NetworkCards.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

#include "common/net/IpAddressText.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

bool ReadSystemAddresses(std::vector<InterfaceAddress>* addresses, int* error) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    *error = errno;
    return false;
  }
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    addresses->push_back({ntohl(in->sin_addr.s_addr), (i->ifa_flags & IFF_LOOPBACK) != 0});
  }
  freeifaddrs(list);
  return true;
}

bool IsLoopback(const InterfaceAddress& a) { return a.loopback || (a.addressHost >> 24) == 127; }

std::atomic<InterfaceAddressSource> g_source{nullptr};
std::mutex g_mutex;
bool g_queried = false;              // guarded by g_mutex
std::vector<std::string> g_entries;  // guarded by g_mutex

// The caller must hold g_mutex. The flag is set before the outcome is known, so a failed query
// counts as made and the lazy readers do not repeat it.
void QueryLocked() {
  g_queried = true;
  g_entries.clear();
  std::vector<InterfaceAddress> addresses;
  int error = 0;
  const InterfaceAddressSource source = g_source.load(std::memory_order_acquire);
  if (!(source != nullptr ? source : ReadSystemAddresses)(&addresses, &error)) {
    TracePrint("QueryNetworkCardIpAddresses(): getifaddrs() error: %d", error);
    return;
  }
  g_entries = OrderNetworkCardAddresses(std::move(addresses));
}

}  // namespace

void SetInterfaceAddressSource(InterfaceAddressSource source) {
  // The source is stored before the flag is cleared. The other way round, a query in between could
  // read the old source and mark its list as current.
  g_source.store(source, std::memory_order_release);
  std::lock_guard lock(g_mutex);
  g_queried = false;
}

std::vector<std::string> OrderNetworkCardAddresses(std::vector<InterfaceAddress> addresses) {
  std::erase_if(addresses, [](const InterfaceAddress& a) { return a.addressHost == 0; });
  std::sort(addresses.begin(), addresses.end(), [](const InterfaceAddress& x, const InterfaceAddress& y) {
    if (IsLoopback(x) != IsLoopback(y)) return !IsLoopback(x);
    return x.addressHost < y.addressHost;
  });
  std::vector<std::string> texts;
  // 0 can stand for "none yet" because zero addresses were erased above.
  std::uint32_t previous = 0;
  for (const InterfaceAddress& a : addresses) {
    if (a.addressHost == previous) continue;  // one address on two interfaces is one entry
    previous = a.addressHost;
    // The cap comes after sorting and skipping repeats, so with too many addresses the loopback
    // ones are the first to go.
    if (texts.size() == static_cast<std::size_t>(kMaxNetworkCards)) break;
    texts.push_back(Ipv4Text(a.addressHost));
  }
  return texts;
}

void QueryNetworkCardIpAddresses() {
  std::lock_guard lock(g_mutex);
  QueryLocked();
}

int GetNetworkCardIpAddressCount() {
  std::lock_guard lock(g_mutex);
  if (!g_queried) QueryLocked();
  return static_cast<int>(g_entries.size());
}

std::string GetNetworkCardIpAddress(int n) {
  std::lock_guard lock(g_mutex);
  // This does not query, so the list is empty until another call has filled it. It may also shrink
  // after the caller read the count, hence the empty result.
  if (n < 0 || static_cast<std::size_t>(n) >= g_entries.size()) return {};
  return g_entries[static_cast<std::size_t>(n)];
}

bool GetLocalIpAddress(std::string* result) {
  std::lock_guard lock(g_mutex);
  if (!g_queried) QueryLocked();
  for (const std::string& e : g_entries) {
    if (e == "127.0.0.1" || e.find("169.254") != std::string::npos) continue;
    if (result != nullptr) *result = e;
    return true;
  }
  return false;
}

bool IsLocalIpAddress(const std::string& text) {
  std::lock_guard lock(g_mutex);
  QueryLocked();
  return std::find(g_entries.begin(), g_entries.end(), text) != g_entries.end();
}

}  // namespace orun
