#pragma once
// The main link and, when a backup address is set, the backup link to a
// controller, on the process's reliable-UDP task (counted: other link sets
// may run on it at once).
//
// Threads: the owning thread starts and stops the set; the links run on the task.
#include <cstdint>
#include <functional>
#include <memory>

#include "common/rudp/RudpTask.h"
#include "server/links/CDualLinkHandler.h"

namespace orun {

struct DualLinkSettings {
  std::uint32_t mainAddress = 0;    // network byte order
  std::uint16_t mainPort = kRudpDefaultPort;
  std::uint32_t backupAddress = 0;  // 0: no backup link
  std::uint16_t backupPort = kRudpDefaultPort;
  std::uint16_t localPort = kRudpDefaultPort;  // the task's own port (0 any, for tests)
};

// The local address a link set binds for: the configured interface, else
// the primary server address; the first local address when that is not one
// of this computer's. 0: none.
std::uint32_t ChooseLinkInterface(std::uint32_t interfaceAddress, std::uint32_t primaryAddress);
// A configured port, or the reliable-UDP default for 0.
inline std::uint16_t LinkPortOrDefault(std::uint16_t port) { return port != 0 ? port : kRudpDefaultPort; }

// A link set's masters as the system options give them (ports 0: the
// default), with the local interface chosen by ChooseLinkInterface.
struct LinkMasters {
  std::uint32_t interfaceAddress = 0;
  std::uint32_t mainAddress = 0;
  std::uint16_t mainPort = 0;
  std::uint32_t backupAddress = 0;
  std::uint16_t backupPort = 0;
  // The same masters: a change of the interface alone restarts nothing.
  bool SameMasters(const LinkMasters& other) const {
    return mainAddress == other.mainAddress && mainPort == other.mainPort && backupAddress == other.backupAddress &&
           backupPort == other.backupPort;
  }
  // Into the settings of a link set bound to localPort.
  void FillLinkSettings(DualLinkSettings& links, std::uint16_t localPort) const {
    links.mainAddress = mainAddress;
    links.mainPort = LinkPortOrDefault(mainPort);
    links.backupAddress = backupAddress;
    links.backupPort = LinkPortOrDefault(backupPort);
    links.localPort = localPort;
  }
};

class CDualLinkSet {
 public:
  using Factory = std::function<std::unique_ptr<CDualLinkHandler>(std::uint32_t linkNumber)>;

  ~CDualLinkSet() { Stop(); }
  // 0 on success, 1 when the task could not start or a link could not be made
  // (the links made so far stay until Stop).
  int Start(const DualLinkSettings& settings, const Factory& make, std::uint32_t connectService,
            std::uint32_t acceptService, std::uint32_t traceCode);
  // Prints the task's statistics, destroys the links and releases the task.
  void Stop();
  int Count() const { return m_count; }
  CDualLinkHandler* Link(int i) const { return i < m_count ? m_links[i].get() : nullptr; }
  // The primary link, the main one first, else the main link; null when none.
  CDualLinkHandler* Active() const;
  bool IsAnyLinkUp() const;
  // Each link's role from both links' remote statuses (outside the task lock).
  void Arbitrate();

 private:
  std::unique_ptr<CDualLinkHandler> m_links[2];
  int m_count = 0;
  bool m_taskStarted = false;
};

}  // namespace orun
