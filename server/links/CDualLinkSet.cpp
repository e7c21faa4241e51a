/*
 * Starts one or two links on the shared reliable-UDP task and takes them down again. Start calls
 * Stop first, then starts the task, checks that it has a port and asks the caller's factory for
 * the handlers, filling m_links from index 0 with the main link. After a failure part-way,
 * m_taskStarted and m_count tell Stop what there is to undo. Arbitrate gives each link the other
 * one's remote status to settle the roles.
 */
#include "server/links/CDualLinkSet.h"

#include <cstring>

#include "common/log/Trace.h"
#include "common/net/NetworkCards.h"
#include "common/rudp/RudpExecutive.h"
#include "platform/Ipv4Text.h"

namespace orun {
namespace {

// A port as netaddr keeps it: network byte order in memory.
std::uint16_t NetworkPort(std::uint16_t port) {
  // High byte first whatever the machine's own order: port 5000 is 0x1388 and is stored as 0x13,
  // 0x88.
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port)};
  std::uint16_t value;
  std::memcpy(&value, bytes, 2);
  return value;
}

}  // namespace

std::uint32_t ChooseLinkInterface(std::uint32_t interfaceAddress, std::uint32_t primaryAddress) {
  std::string text = Ipv4ToText(interfaceAddress != 0 ? interfaceAddress : primaryAddress);
  if (!IsLocalIpAddress(text) && !GetLocalIpAddress(&text)) return 0;
  const std::uint32_t address = Ipv4FromText(text);
  return address == kInvalidIpv4 ? 0 : address;
}

int CDualLinkSet::Start(const DualLinkSettings& settings, const Factory& make, std::uint32_t connectService,
                        std::uint32_t acceptService, std::uint32_t traceCode) {
  Stop();
  if (!Start_Task(settings.localPort)) {
    TraceError(traceCode, "***ERROR*** Unable to start the reliable-UDP task");
    return 1;
  }
  // Set before the port check, so that Stop also releases a task that started without a port.
  m_taskStarted = true;
  if (Task_Port() == 0) {
    // Another program holds the port: the owner tries again later.
    TraceError(traceCode, "***ERROR*** Unable to open UDP port %u for the links", static_cast<unsigned>(settings.localPort));
    return 1;
  }
  const struct {
    std::uint32_t address;
    std::uint16_t port;
  } targets[2] = {{settings.mainAddress, settings.mainPort}, {settings.backupAddress, settings.backupPort}};
  const int wanted = settings.backupAddress != 0 ? 2 : 1;
  for (int i = 0; i < wanted; ++i) {
    std::unique_ptr<CDualLinkHandler> handler = make(static_cast<std::uint32_t>(i));
    const netaddr address{targets[i].address, NetworkPort(targets[i].port)};
    if (!handler->Create_Link(address, connectService, acceptService)) {
      TraceError(traceCode, "ERROR: failed to create link %d\n", i);
      return 1;
    }
    // A handler enters the array after Create_Link succeeded; one that failed is destroyed with
    // its unique_ptr on return and is not counted.
    m_links[m_count++] = std::move(handler);
  }
  return 0;
}

void CDualLinkSet::Stop() {
  if (m_taskStarted) {
    Print_Link_Statistics(0, kRudpMaxLinks);
    Print_Task_Statistics();
  }
  // The statistics above are printed while the links still exist; the links are then destroyed
  // before the task they run on is released.
  for (int i = m_count - 1; i >= 0; --i) {
    m_links[i]->Destroy_Link();
    m_links[i].reset();
  }
  m_count = 0;
  if (m_taskStarted) Stop_Task();
  m_taskStarted = false;
}

CDualLinkHandler* CDualLinkSet::Active() const {
  for (int i = 0; i < m_count; ++i)
    if (m_links[i]->IsPrimary()) return m_links[i].get();
  return m_count > 0 ? m_links[0].get() : nullptr;
}

bool CDualLinkSet::IsAnyLinkUp() const {
  for (int i = 0; i < m_count; ++i)
    if (m_links[i]->StartupStep() != 0) return true;
  return false;
}

void CDualLinkSet::Arbitrate() {
  if (m_count == 0) return;
  std::uint32_t mainStatus, backupStatus;
  {
    // Both statuses are read under one lock, before either role changes. The lock ends with this
    // block because UpdateRole takes it itself.
    CTaskLock lock;
    mainStatus = m_links[0]->RemoteStatus();
    backupStatus = m_count > 1 ? m_links[1]->RemoteStatus() : 0;
  }
  m_links[0]->UpdateRole(backupStatus);
  if (m_count > 1) m_links[1]->UpdateRole(mainStatus);
}

}  // namespace orun
