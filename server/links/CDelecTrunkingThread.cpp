/*
 * Runs the Delec links as a state machine. Thread calls Pass repeatedly and sleeps for as long as
 * Pass returns: state 0 starts the channels, state 1 waits for one to be established, and state 2
 * holds while at least one is. Losing the last one leads back to state 1 with m_lossDelay running;
 * changed link settings stop the channels and lead back to state 0. The channel table is shared
 * with the handlers, so StopChannels waits until their threads are gone before the table is
 * rebuilt.
 */
#include "server/links/CDelecTrunkingThread.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/log/TraceCode.h"
#include "common/net/CIpSocket2.h"
#include "common/net/NetworkCards.h"
#include "platform/Ipv4Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CSystemSettings.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/CDelecChannelTable.h"
#include "server/links/CDelecConnectionHandler.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {

std::uint32_t Code() { return TraceCode(kTraceDelecTrunking); }

// The figures are single bytes while the table has room for 384 channels: 300 shows as 255, and a
// negative count as 0.
std::uint8_t AtMost255(int count) { return static_cast<std::uint8_t>(count < 0 ? 0 : count > 255 ? 255 : count); }

std::uint32_t HostOrder(std::uint32_t stored) {
  IpAddressRecord record;
  record.addressNet = stored;
  return record.AddressHost();
}

// The configured interface, else the primary server address; the first
// local address when that is not one of this computer's. 0: none.
std::uint32_t ChooseLocalAddress(std::uint32_t interfaceAddress, std::uint32_t primaryAddress) {
  std::string text = Ipv4ToText(interfaceAddress != 0 ? interfaceAddress : primaryAddress);
  if (!IsLocalIpAddress(text) && !GetLocalIpAddress(&text)) return 0;
  const std::uint32_t address = Ipv4FromText(text);
  return address == kInvalidIpv4 ? 0 : address;
}

}  // namespace

std::atomic<CDelecTrunkingThread*>& DelecTrunkingThread() {
  static std::atomic<CDelecTrunkingThread*> thread{nullptr};
  return thread;
}

CDelecTrunkingThread::CDelecTrunkingThread()
    : CDelecTrunkingThread(ProcessSessionEnvironment(), CDelecChannelTable::Process()) {}

CDelecTrunkingThread::CDelecTrunkingThread(const SessionEnvironment& environment, CDelecChannelTable& table)
    : CThread("Delec Trunking"), m_environment(environment), m_table(table) {}

CDelecTrunkingThread::~CDelecTrunkingThread() = default;

bool CDelecTrunkingThread::LinkSettings::SameLinks(const LinkSettings& other) const {
  // Only addresses and ports count; a changed interface or primary address alone restarts nothing.
  return std::memcmp(address, other.address, sizeof address) == 0 && std::memcmp(port, other.port, sizeof port) == 0;
}

int CDelecTrunkingThread::GetTrunkingStatus() const {
  // Link 1 alone decides: with no address there, the answer is not configured even if another link
  // is up.
  if (!m_link1Set.load(std::memory_order_acquire)) return static_cast<int>(TrunkingState::NotConfigured);
  return static_cast<int>(State() == 2 ? TrunkingState::OnLine : TrunkingState::OffLine);
}

TrunkingFigures CDelecTrunkingThread::Figures() const {
  TrunkingFigures figures;
  figures.state = static_cast<TrunkingState>(GetTrunkingStatus());
  figures.inUse = AtMost255(m_table.EstablishedTotal());
  figures.defined = AtMost255(m_table.RunningThreads());
  return figures;
}

CDelecTrunkingThread::LinkSettings CDelecTrunkingThread::ReadSettings() {
  LinkSettings settings;
  if (CConfigurationData* configuration = m_environment.configuration) {
    CConfigurationReadLock lock(*configuration);
    const tagSystemOptions& options = configuration->System().Options();
    std::memcpy(settings.address, options.delecOratisAddress, sizeof settings.address);
    std::memcpy(settings.port, options.delecOratisPort, sizeof settings.port);
    settings.interfaceAddress = options.delecOratisInterface;
    settings.primaryAddress = options.primaryServerAddress;
  }
  m_link1Set.store(settings.address[0] != 0, std::memory_order_release);
  return settings;
}

void CDelecTrunkingThread::Thread() {
  m_table.SetSupervisorWake(&m_wake);
  if (m_environment.tables) m_environment.tables->SetOnlineChangeHook(&CDelecChannelTable::OnOnlineChanged);
  m_state.store(0, std::memory_order_release);
  m_lossDelay.Stop();
  while (!IsStopRequested()) {
    const int waitMs = Pass();
    if (waitMs < 0)
      m_wake.Wait();
    else if (waitMs > 0)
      (void)m_wake.WaitFor(waitMs);
  }
  // Channels stop first; only then are the hook and the pointer to this object's m_wake withdrawn,
  // before the object can go away.
  StopChannels();
  if (m_environment.tables) m_environment.tables->SetOnlineChangeHook(nullptr);
  m_table.SetSupervisorWake(nullptr);
  m_state.store(0, std::memory_order_release);
}

int CDelecTrunkingThread::Pass() {
  switch (State()) {
    case 0: {
      const LinkSettings settings = ReadSettings();
      if (!StartChannels(settings)) return static_cast<int>(kDelecSettingsCheckMs);
      m_snapshot = settings;
      m_state.store(1, std::memory_order_release);
      return 0;
    }
    // State 1 covers both the first wait for a channel and the 10 s after a loss. A channel that
    // returns in that time cancels the delay, so no loss is logged.
    case 1:
      if (m_table.EstablishedTotal() > 0) {
        LogActivity("[DELEC Trunking]: Connection established with DELEC Oratis");
        m_lossDelay.Stop();
        m_state.store(2, std::memory_order_release);
        return -1;
      }
      if (m_lossDelay.IsActive()) {
        if (!m_lossDelay.IsExpired()) return static_cast<int>(m_lossDelay.GetPeriod() - m_lossDelay.GetElapsed());
        m_lossDelay.Stop();
        LogActivity("[DELEC Trunking]: Connection lost with DELEC Oratis");
        return 0;
      }
      if (!ReadSettings().SameLinks(m_snapshot)) {
        StopChannels();
        m_state.store(0, std::memory_order_release);
        return 0;
      }
      return static_cast<int>(kDelecSettingsCheckMs);
    default:
      // While a channel is up the settings are not read at all; a change waits until the last one
      // is lost.
      if (m_table.EstablishedTotal() > 0) return -1;
      TraceWarning(Code(), "***WARNING*** Connection with DELEC Oratis lost ... shutdown delay of %d started",
                   static_cast<int>(kDelecLossDelayMs));
      m_lossDelay.Start(kDelecLossDelayMs);
      // From here GetTrunkingStatus reports off-line at once, although the log entry waits for the
      // delay.
      m_state.store(1, std::memory_order_release);
      return 0;
  }
}

bool CDelecTrunkingThread::StartChannels(const LinkSettings& settings) {
  const std::uint32_t local = ChooseLocalAddress(settings.interfaceAddress, settings.primaryAddress);
  if (local == 0) return false;
  BuildChannelTable();
  StartConnectionThreads(settings, HostOrder(local));
  return true;
}

void CDelecTrunkingThread::BuildChannelTable() {
  auto& entries = m_table.Entries();
  // The entries may be replaced only while no channel thread runs. State 0 ensures this: it is
  // either the first state or follows StopChannels.
  entries.fill(DelecChannelEntry{});
  CConfigurationData* configuration = m_environment.configuration;
  if (!configuration) return;
  CConfigurationReadLock lock(*configuration);
  for (int client = 0; client < kDelecChannelEntries; ++client) {
    std::int16_t associated = -1;
    LabelIdentity device;
    if (!configuration->GetLabelLink(client, LabelLink::AssociatedFourwire, associated) ||
        !configuration->GetLabelIdentity(associated, device) || device.category != 0 || device.kind != 0)
      continue;
    // Index and client number are the same here, so client 7 fills entry 7; a client without a
    // suitable device keeps a cleared entry.
    entries[static_cast<std::size_t>(client)] = {device.number, static_cast<std::int16_t>(client)};
  }
}

void CDelecTrunkingThread::StartConnectionThreads(const LinkSettings& settings, std::uint32_t localAddressHost) {
  const auto& entries = m_table.Entries();
  CConfigurationData* configuration = m_environment.configuration;
  int next = 0;
  for (int link = 0; link < kDelecLinks; ++link) {
    m_table.ResetFirstChannel(link);
    // A link without an address takes no entries: the next configured link carries on from the
    // same index.
    if (settings.address[link] == 0) continue;
    const DelecEndpoints endpoints{
        localAddressHost, HostOrder(settings.address[link]),
        settings.port[link] != 0 ? settings.port[link] : CSystemSettings::kDelecOratisDefaultPort};
    for (int channel = 0; channel < kDelecChannelsPerLink && next < kDelecChannelEntries; ++channel) {
      // Counted up even for an entry without a client, so the later channels keep their numbers
      // and with them their ports.
      const int index = next++;
      const DelecChannelEntry& entry = entries[static_cast<std::size_t>(index)];
      if (entry.panelClient < 0) continue;
      const DelecChannelPlace place{link, channel, entry.trunkDevice, entry.panelClient};
      auto* handler = new (std::nothrow) CDelecConnectionHandler(place, endpoints, index, m_environment, m_table);
      if (!handler) {
        TraceError(Code(), "CDelecConnectionHandler::StartConnectionThreads: Allocation failed");
        // Gives the entry back, so the next link tries it as its own channel 0.
        next = index;
        break;
      }
      if (configuration) {
        CConfigurationReadLock lock(*configuration);
        handler->SetName(configuration->GetLabelText(entry.panelClient, 0, true) + " / " +
                         configuration->GetLabelText(entry.trunkDevice, 0, true));
      }
      // Entered before Start, because the handler clears its entry and deletes itself when its
      // thread ends: an entry made later could point to a deleted object. After a successful Start
      // the pointer is not used here again.
      m_table.SetHandler(index, handler);
      m_table.ThreadIn();  // counted before it runs, so a stop waits for it
      if (m_receiveTimeoutMs != 0) handler->SetReceiveTimeoutMs(m_receiveTimeoutMs);
      handler->SetAutoDelete();
      if (!handler->Start()) {
        // The thread never ran, so its own clean-up will not come: the entry, the count and the
        // object are taken back here.
        m_table.ClearHandler(index, handler);
        m_table.ThreadOut();
        delete handler;
      }
    }
  }
}

void CDelecTrunkingThread::StopChannels() {
  // The flag goes up before the wake, so a woken thread finds it set. It comes down only once the
  // thread count is zero; left up, it would also stop the channels started next.
  m_table.StopAll().store(true, std::memory_order_release);
  m_table.WakeAll();
  while (m_table.RunningThreads() > 0) SleepMs(1);
  m_table.StopAll().store(false, std::memory_order_release);
}

}  // namespace orun
