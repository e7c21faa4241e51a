#pragma once
// The process-wide list of this machine's IPv4 addresses: clients choose the
// local address of their links from it, the server waits for a card and runs
// one audio receive thread per entry. Non-loopback addresses come first in
// ascending order; loopback addresses come last, so a loopback-only machine
// still has a card. 0.0.0.0 is never listed; at most 10 entries are kept.
//
// Threads: any thread may query and read; the list is guarded by a mutex
// and read out as copies.
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

inline constexpr int kMaxNetworkCards = 10;

struct InterfaceAddress {
  std::uint32_t addressHost = 0;
  bool loopback = false;
};

// Where the addresses come from: getifaddrs unless a test installs its own.
// Returns false (with errno-style *error) when the system table cannot be read.
using InterfaceAddressSource = bool (*)(std::vector<InterfaceAddress>* addresses, int* error);
void SetInterfaceAddressSource(InterfaceAddressSource source);  // nullptr: the system's

// Ordering and capping rules above, as dotted-decimal texts.
std::vector<std::string> OrderNetworkCardAddresses(std::vector<InterfaceAddress> addresses);

// Rebuilds the list; a failure is traced and leaves it empty.
void QueryNetworkCardIpAddresses();
// Queries first when the list has never been queried.
int GetNetworkCardIpAddressCount();
// Entry n; empty when n is not below the count.
std::string GetNetworkCardIpAddress(int n);
// The first entry that is neither "127.0.0.1" nor link-local ("169.254");
// false when there is none.
bool GetLocalIpAddress(std::string* result);
// Rebuilds the list and tells whether text equals one of its entries.
bool IsLocalIpAddress(const std::string& text);

}  // namespace orun
