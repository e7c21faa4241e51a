/*
 * Runs one JACK client for several devices and carries audio between its ports and the rings
 * attached to them. Loading opens the client, checks the period and rate, registers ports and
 * publishes the channel counts; starting activates the client and connects the ports. From then on
 * the real-time callback works from the published counts, ports and channel pointers without
 * taking the lock. Server notifications just set flags, and a later ProcessResetRequest turns them
 * into a fresh set-up. The methods ending in Locked expect m_control to be held by their caller.
 */
#include "audio/CAsioHost.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "audio/ChannelNames.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {
namespace {

constexpr const char* kClientName = "orun";
constexpr std::uint64_t kProbeIntervalMs = 1000;

// Clamping at 0 comes before the cast, since -1 turned into a size_t would be huge and select
// every name. With three names, a maxCount of 2 gives the first two and 5 gives all three.
std::vector<std::string> FirstNames(const std::vector<std::string>& names, int maxCount) {
  const std::size_t n = std::min(names.size(), static_cast<std::size_t>(std::max(0, maxCount)));
  return {names.begin(), names.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace

CAsioHost::CAsioHost(IJackClient& client, std::string serverName) : m_client(client), m_serverName(std::move(serverName)) {}

// The client is closed before the channels go, and each slot is then emptied through the same
// unpublish-and-wait path as a release at run time.
CAsioHost::~CAsioHost() {
  std::lock_guard lock(m_control);
  TearDownLocked();
  for (int i = 0; i < kRingTableSize; ++i) ReplaceChannelLocked(i, nullptr);
}

bool CAsioHost::CreateDriverList() {
  std::lock_guard lock(m_control);
  m_driverListCreated = true;
  return true;
}

int CAsioHost::GetDriverCount() const {
  std::lock_guard lock(m_control);
  return m_driverListCreated ? 1 : 0;
}

std::vector<std::string> CAsioHost::GetDriverNames(int maxCount) const {
  std::lock_guard lock(m_control);
  return m_driverListCreated && maxCount > 0 ? std::vector<std::string>{kDriverName} : std::vector<std::string>{};
}

bool CAsioHost::LoadDriver(const std::string& name) {
  std::lock_guard lock(m_control);
  // Only a load from count 0 reaches the server. Later loads just raise the count and do not look
  // at name.
  if (m_loadCount == 0) {
    if (!SetUpLocked(name)) return false;
    // A reset asked for by a server lost while nothing was loaded is served.
    m_resetRequested.store(false, std::memory_order_release);
  }
  ++m_loadCount;
  return true;
}

bool CAsioHost::ProbeServer() {
  std::lock_guard lock(m_control);
  if (m_loaded && !m_serverLost.load(std::memory_order_acquire)) return true;
  if (m_loadCount > 0) return false;  // lost under a running driver: ProcessResetRequest brings it back
  const std::uint64_t nowMs = MonotonicMs();
  if (m_probed && nowMs - m_probedAtMs < kProbeIntervalMs) return m_probeAnswer;
  m_probed = true;
  m_probedAtMs = nowMs;
  // A probe is a complete set-up, so it answers true only if the period and rate are also accepted
  // and the ports can be registered. The tear-down after it does nothing when the set-up has
  // already failed and cleaned up.
  m_probeAnswer = SetUpLocked(kDriverName);
  TearDownLocked();
  return m_probeAnswer;
}

std::string CAsioHost::ServerText() const {
  // libjack's own choice when none is given.
  const char* fromEnvironment = std::getenv("JACK_DEFAULT_SERVER");
  // The configured name wins, then the environment variable; one that is set but empty counts as
  // unset.
  const std::string name = !m_serverName.empty() ? m_serverName
                           : fromEnvironment && *fromEnvironment ? fromEnvironment
                                                                 : "default";
  return "JACK server '" + name + "'";
}

void CAsioHost::UnloadDriver() {
  std::lock_guard lock(m_control);
  if (m_loadCount == 0) return;
  if (--m_loadCount > 0) return;
  // The load count is already 0 here although the client stays open. The next LoadDriver therefore
  // goes through SetUpLocked, which tears this client down before opening it again.
  if (m_startCount > 0) {
    TracePrint("Attempt to unload ASIO driver while driver still running!");
    return;
  }
  TearDownLocked();
}

void CAsioHost::StartDriverWithReferenceCount() {
  std::lock_guard lock(m_control);
  if (m_startCount == 0 && m_loaded) StartLocked();
  // The start is counted even when no driver is loaded or the activation failed.
  // ProcessResetRequest reads this count to decide whether a reloaded driver must run.
  ++m_startCount;
}

void CAsioHost::StopDriverWithReferenceCount() {
  std::lock_guard lock(m_control);
  if (m_startCount == 0) return;
  // m_started is tested as well because the count can be above 0 while no client is active, for
  // example after a failed reload.
  if (--m_startCount == 0 && m_started) StopLocked();
}

// Always starts from a closed client, so it serves first loads, probes and reloads alike. The
// channel counts are published near the end; a failure before that leaves them at 0 and the client
// closed.
bool CAsioHost::SetUpLocked(const std::string& name) {
  TearDownLocked();
  if (name != kDriverName) {
    TracePrint("CAsioHost: no driver named '%s'", name.c_str());
    return false;
  }
  if (!m_client.Open(m_serverName, kClientName, *this)) {
    // Once until the server answers again: a missing server is asked for every second.
    if (!std::exchange(m_unreachableTraced, true))
      TracePrint("CAsioHost: unable to reach the JACK server '%s'", m_serverName.empty() ? "(default)" : m_serverName.c_str());
    return false;
  }
  m_unreachableTraced = false;
  m_driverName = name;
  // Set as soon as the client is open, because TearDownLocked does nothing without it and the
  // failure paths below rely on that call to close the client.
  m_loaded = true;
  m_serverLost.store(false, std::memory_order_release);
  // The server's physical capture ports send to us: they are its outputs.
  m_physicalInputs = FirstNames(m_client.PhysicalPorts(JackPortDirection::Output), kMaxChannelsPerDirection);
  m_physicalOutputs = FirstNames(m_client.PhysicalPorts(JackPortDirection::Input), kMaxChannelsPerDirection);
  const std::uint32_t period = m_client.BufferSize();
  const std::uint32_t rate = m_client.SampleRate();
  TracePrint("ASIOGetChannels (inputs: %d, outputs: %d)", static_cast<int>(m_physicalInputs.size()),
             static_cast<int>(m_physicalOutputs.size()));
  TracePrint("ASIOGetBufferSize (min: %d, max: %d, preferred: %d, granularity: %d)", static_cast<int>(period),
             static_cast<int>(period), static_cast<int>(period), 0);
  TracePrint("ASIOGetSampleRate (sampleRate: %d)", static_cast<int>(rate));
  // Channels are made for at most kMaxPeriodFrames frames, so 8192 is accepted and 8193 refused. A
  // rate of 0 would leave nothing to resample to.
  if (period == 0 || period > kMaxPeriodFrames || rate == 0) {
    TracePrint("CAsioHost: period of %u frames at %u Hz not served", period, rate);
    TearDownLocked();
    return false;
  }
  // Recorded before activation, so that the size the server reports at that point compares equal
  // in OnBufferSize and asks for no reset.
  m_periodFrames.store(period, std::memory_order_release);
  m_rateHz.store(rate, std::memory_order_release);
  for (std::size_t i = 0; i < m_physicalInputs.size(); ++i) {
    // Port names count from 1 and the table from 0: m_inputPorts[0] holds the handle of "in_1".
    // The comma expression below traces, tears down and returns false.
    m_inputPorts[i] = m_client.RegisterPort("in_" + std::to_string(i + 1), JackPortDirection::Input);
    if (m_inputPorts[i] < 0) return TracePrint("CAsioHost: unable to register input %zu", i + 1), TearDownLocked(), false;
  }
  for (std::size_t i = 0; i < m_physicalOutputs.size(); ++i) {
    m_outputPorts[i] = m_client.RegisterPort("out_" + std::to_string(i + 1), JackPortDirection::Output);
    if (m_outputPorts[i] < 0) return TracePrint("CAsioHost: unable to register output %zu", i + 1), TearDownLocked(), false;
  }
  // Two sets of names are kept. The unique ones are shown to callers and matched when a ring is
  // attached; the physical ones stay unaltered because StartLocked needs the server's real port
  // names to connect.
  m_inputNames = m_physicalInputs;
  m_outputNames = m_physicalOutputs;
  MakeChannelNamesUnique(m_inputNames);
  MakeChannelNamesUnique(m_outputNames);
  // The port handles above are complete before a period can see the counts.
  m_usedInputs.store(static_cast<int>(m_physicalInputs.size()), std::memory_order_release);
  m_usedOutputs.store(static_cast<int>(m_physicalOutputs.size()), std::memory_order_release);
  // Rings attached before a reload are still in their slots and may have been set up for the
  // previous rate.
  ConvertChannelsToRateLocked();
  return true;
}

// Counts drop to 0 before the wait, so a period that begins later touches no port by the time the
// client is closed. Attached channels and both reference counts are left alone, which lets a
// reload carry on with them.
void CAsioHost::TearDownLocked() {
  if (!m_loaded) return;
  if (m_started) StopLocked();
  m_usedInputs.store(0, std::memory_order_release);
  m_usedOutputs.store(0, std::memory_order_release);
  WaitForSwitchEnd();
  m_client.Close();
  m_loaded = false;
  m_inputNames.clear();
  m_outputNames.clear();
}

void CAsioHost::StartLocked() {
  if (!m_client.Activate()) {
    TracePrint("CAsioHost: unable to activate the JACK client");
    return;
  }
  // Connecting needs an active client, hence the order. A connection that fails is traced and
  // leaves just that channel unconnected; the driver still counts as started.
  m_started = true;
  for (std::size_t i = 0; i < m_physicalInputs.size(); ++i) {
    if (!m_client.Connect(m_physicalInputs[i], m_client.PortName(m_inputPorts[i]))) {
      TracePrint("CAsioHost: unable to connect '%s'", m_physicalInputs[i].c_str());
    }
  }
  for (std::size_t i = 0; i < m_physicalOutputs.size(); ++i) {
    // JACK takes the sending port first, so the arguments are the other way round from the input
    // loop.
    if (!m_client.Connect(m_client.PortName(m_outputPorts[i]), m_physicalOutputs[i])) {
      TracePrint("CAsioHost: unable to connect '%s'", m_physicalOutputs[i].c_str());
    }
  }
}

// Leaves m_startCount untouched, because a tear-down during a reload also comes through here and
// the devices still want the driver running.
void CAsioHost::StopLocked() {
  m_client.Deactivate();
  WaitForSwitchEnd();
  m_started = false;
}

int CAsioHost::SetStreamingRingBuffer(const std::string& connector, CPacketRingBuffer* ring, std::uint32_t networkRateHz) {
  std::lock_guard lock(m_control);
  const int index = AttachLocked(0, static_cast<int>(m_inputNames.size()), m_inputNames, connector, ring, networkRateHz,
                                 CRingChannel::Kind::Capture);
  if (index < 0) TracePrint("Unable to find match for Input Connector: '%s'", connector.c_str());
  return index;
}

// Playback slots follow the capture slots in the one ring table. With 2 inputs and 2 outputs, the
// inputs have indexes 0 and 1 and the outputs 2 and 3.
int CAsioHost::SetPlaybackRingBuffer(const std::string& connector, CPacketRingBuffer* ring, std::uint32_t networkRateHz) {
  std::lock_guard lock(m_control);
  const int index = AttachLocked(static_cast<int>(m_inputNames.size()), static_cast<int>(m_outputNames.size()),
                                 m_outputNames, connector, ring, networkRateHz, CRingChannel::Kind::Playback);
  if (index < 0) TracePrint("Unable to find match for Output Connector: '%s'", connector.c_str());
  return index;
}

int CAsioHost::AttachLocked(int first, int count, const std::vector<std::string>& names, const std::string& connector,
                            CPacketRingBuffer* ring, std::uint32_t networkRateHz, CRingChannel::Kind kind) {
  // A null ring or a rate of 0 gets the same -1 as an unknown name. Without a loaded driver the
  // name lists are empty, so the search below also ends in -1.
  if (!ring || networkRateHz == 0) return -1;
  for (int i = 0; i < count; ++i) {
    if (names[static_cast<std::size_t>(i)] != connector) continue;
    // Everything the period needs is made here, before the channel is published.
    ReplaceChannelLocked(first + i, std::make_unique<CRingChannel>(*ring, kind, networkRateHz,
                                                                   m_rateHz.load(std::memory_order_acquire), kMaxPeriodFrames));
    return first + i;
  }
  return -1;
}

void CAsioHost::ReleaseRingBuffer(int index) {
  if (index < 0 || index >= kRingTableSize) return;
  std::lock_guard lock(m_control);
  ReplaceChannelLocked(index, nullptr);
}

// m_channels holds the bare pointer the real-time thread reads, and m_owned the ownership. Passing
// null empties the slot.
void CAsioHost::ReplaceChannelLocked(int index, std::unique_ptr<CRingChannel> channel) {
  const auto slot = static_cast<std::size_t>(index);
  // Unpublish first, then wait out a period that may have read the old one.
  m_channels[slot].store(channel.get(), std::memory_order_seq_cst);
  WaitForSwitchEnd();
  // The previous channel is destroyed by this assignment. Until here m_owned kept it alive for a
  // period that had already picked up its pointer.
  m_owned[slot] = std::move(channel);
}

void CAsioHost::ConvertChannelsToRateLocked() {
  const std::uint32_t rate = m_rateHz.load(std::memory_order_acquire);
  for (int i = 0; i < kRingTableSize; ++i) {
    const CRingChannel* old = m_owned[static_cast<std::size_t>(i)].get();
    if (!old || old->DeviceRateHz() == rate) continue;
    // The replacement is built from the old channel's ring, kind and network rate before
    // ReplaceChannelLocked destroys the old one. Just the device rate differs, and the slot index
    // a device holds stays valid.
    ReplaceChannelLocked(i, std::make_unique<CRingChannel>(old->Ring(), old->GetKind(), old->NetworkRateHz(), rate,
                                                           kMaxPeriodFrames));
  }
}

void CAsioHost::WaitForSwitchEnd() const {
  // A period lasts microseconds; the control thread yields until it ends.
  const std::uint64_t seen = m_switchCount.load(std::memory_order_seq_cst);
  // Even means no period is running. For an odd count, any change is enough: if 7 was seen, the
  // wait ends at 8 but also at 9, since the period behind 9 began after the caller's store and
  // reads the new value.
  if ((seen & 1) == 0) return;
  while (m_switchCount.load(std::memory_order_seq_cst) == seen) sched_yield();
}

std::vector<std::string> CAsioHost::GetDriverInputNames(int maxCount) const {
  std::lock_guard lock(m_control);
  return FirstNames(m_inputNames, maxCount);
}

std::vector<std::string> CAsioHost::GetDriverOutputNames(int maxCount) const {
  std::lock_guard lock(m_control);
  return FirstNames(m_outputNames, maxCount);
}

bool CAsioHost::GetSampleRate(std::uint32_t& rateHz) const {
  std::lock_guard lock(m_control);
  if (!m_loaded) return false;
  rateHz = m_rateHz.load(std::memory_order_acquire);
  return true;
}

bool CAsioHost::SetSampleRate(std::uint32_t& rateHz) {
  // Saved first because GetSampleRate overwrites rateHz. Asking for 44100 on a 48000 Hz server
  // sets rateHz to 48000 and returns false; with no driver loaded rateHz keeps its value.
  const std::uint32_t wanted = rateHz;
  return GetSampleRate(rateHz) && rateHz == wanted;
}

bool CAsioHost::CanSampleRate(std::uint32_t rateHz) const {
  std::uint32_t current = 0;
  return GetSampleRate(current) && current == rateHz;
}

void CAsioHost::ProcessResetRequest() {
  std::lock_guard lock(m_control);
  // The flag is taken before the reload, so a notification that arrives during the reload sets it
  // again and is served by the next call.
  if (!m_resetRequested.exchange(false, std::memory_order_acq_rel)) return;
  if (m_loadCount == 0) return;  // nothing loaded to bring back
  TracePrint("ASIO Reset requested received ... re-loading driver '%s'", m_driverName.c_str());
  const std::string name = m_driverName;
  if (!SetUpLocked(name)) {
    m_resetRequested.store(true, std::memory_order_release);
    return;
  }
  // m_startCount decides, not m_started, which the tear-down inside SetUpLocked has just cleared.
  if (m_startCount > 0) StartLocked();
}

bool CAsioHost::IsLoaded() const {
  std::lock_guard lock(m_control);
  return m_loaded;
}

bool CAsioHost::IsStarted() const {
  std::lock_guard lock(m_control);
  return m_started;
}

int CAsioHost::LoadCount() const {
  std::lock_guard lock(m_control);
  return m_loadCount;
}

int CAsioHost::StartCount() const {
  std::lock_guard lock(m_control);
  return m_startCount;
}

void CAsioHost::OnProcess(std::uint32_t frames) {
  m_switchCount.fetch_add(1, std::memory_order_seq_cst);  // odd: a period runs
  const int inputs = m_usedInputs.load(std::memory_order_acquire);
  const int outputs = m_usedOutputs.load(std::memory_order_acquire);
  for (int i = 0; i < inputs; ++i) {
    // seq_cst pairs with the store in ReplaceChannelLocked: either this load
    // sees the entry cleared, or the releaser sees this period running.
    CRingChannel* channel = m_channels[static_cast<std::size_t>(i)].load(std::memory_order_seq_cst);
    // A capture port without a channel is skipped and its audio for this period is dropped.
    if (channel) channel->Record(m_client.PortBuffer(m_inputPorts[static_cast<std::size_t>(i)], frames), frames);
  }
  for (int o = 0; o < outputs; ++o) {
    float* out = m_client.PortBuffer(m_outputPorts[static_cast<std::size_t>(o)], frames);
    CRingChannel* channel = m_channels[static_cast<std::size_t>(inputs + o)].load(std::memory_order_seq_cst);
    if (channel) {
      channel->Play(out, frames);
    } else {
      // JACK does not clear an output buffer for the client, so an unattached channel must write
      // silence or stale samples would be played.
      std::memset(out, 0, frames * sizeof(float));
    }
  }
  m_switchCount.fetch_add(1, std::memory_order_seq_cst);  // even: done; releases what the period touched
}

// Closing and reopening the client is left to ProcessResetRequest on a control thread rather than
// done inside the client's own callback.
void CAsioHost::OnShutdown() {
  m_serverLost.store(true, std::memory_order_release);
  m_resetRequested.store(true, std::memory_order_release);
}

void CAsioHost::OnBufferSize(std::uint32_t frames) {
  // The server also reports the current size on activation; only a change counts.
  if (frames != m_periodFrames.load(std::memory_order_acquire)) m_resetRequested.store(true, std::memory_order_release);
}

// m_rateHz is not updated here. The set-up that follows reads the new rate and rebuilds the
// channels to match it.
void CAsioHost::OnSampleRate(std::uint32_t rateHz) {
  if (rateHz != m_rateHz.load(std::memory_order_acquire)) m_resetRequested.store(true, std::memory_order_release);
}

}  // namespace orun
