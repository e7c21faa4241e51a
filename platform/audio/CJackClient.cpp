/*
 * Wraps one libjack client: it opens on a running server, registers audio ports, connects them by
 * name and passes libjack's callbacks on to an IJackEvents. The order is Open, RegisterPort, then
 * Activate; ports are afterwards addressed by their index in m_ports. The server's shutdown notice
 * sets m_serverGone, which decides what Deactivate and Close may still ask of libjack.
 */
#include "platform/audio/CJackClient.h"

#include <jack/jack.h>

#include <mutex>

#include "platform/PlatformLog.h"

namespace orun {
namespace {

// Set while an open repeats one that failed: a missing server is asked for
// again and again, and its complaints are logged the first time only.
std::atomic<bool> g_quiet{false};

// libjack writes its complaints to standard error; ours go to the log hook.
void LogJackMessage(const char* text) {
  if (!g_quiet.load(std::memory_order_relaxed)) PlatformLog("JACK: %s", text);
}

// Copies a null-terminated name array that libjack allocated and frees it with jack_free, so the
// caller must not use the array again. A null array means no names.
std::vector<std::string> TakeNames(const char** names) {
  std::vector<std::string> list;
  if (!names) return list;
  for (const char** name = names; *name; ++name) list.emplace_back(*name);
  jack_free(names);
  return list;
}

}  // namespace

CJackClient::CJackClient() {
  // libjack's message handlers belong to the process and not to one client, so they are installed
  // once for all instances.
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(&LogJackMessage);
    jack_set_info_function(&LogJackMessage);
  });
}

CJackClient::~CJackClient() { Close(); }

bool CJackClient::Open(const std::string& serverName, const std::string& clientName, IJackEvents& events) {
  Close();
  // Without this option libjack could launch a server of its own; here an absent server makes the
  // open fail.
  int options = JackNoStartServer;
  // JackServerName tells libjack to read one more variadic argument, so the flag and the form of
  // the call below must agree.
  if (!serverName.empty()) options |= JackServerName;
  jack_status_t status{};
  // m_openFailed still holds the previous attempt's result: the first failure is logged, repeats
  // are silent, and a success makes the next failure audible again.
  g_quiet.store(m_openFailed, std::memory_order_relaxed);
  m_client = serverName.empty()
                 ? jack_client_open(clientName.c_str(), static_cast<jack_options_t>(options), &status)
                 : jack_client_open(clientName.c_str(), static_cast<jack_options_t>(options), &status, serverName.c_str());
  g_quiet.store(false, std::memory_order_relaxed);
  m_openFailed = m_client == nullptr;
  if (!m_client) return false;
  // The static callbacks use m_events without a null check, so it is set before any of them is
  // registered.
  m_events = &events;
  jack_set_process_callback(m_client, &CJackClient::OnProcess, this);
  jack_on_shutdown(m_client, &CJackClient::OnShutdown, this);
  jack_set_buffer_size_callback(m_client, &CJackClient::OnBufferSize, this);
  jack_set_sample_rate_callback(m_client, &CJackClient::OnSampleRate, this);
  return true;
}

void CJackClient::Close() {
  if (!m_client) return;
  Deactivate();
  // Closing a client whose server has gone reads that server's shared
  // memory, which a restarted server has replaced: libjack then crashes.
  // Such a client is left behind instead (a few kilobytes per restart).
  if (!m_serverGone.load(std::memory_order_acquire)) jack_client_close(m_client);
  m_client = nullptr;
  m_events = nullptr;
  // Cleared only now because Deactivate and the close above both depend on it; a later Open then
  // starts with a fresh flag.
  m_serverGone.store(false, std::memory_order_relaxed);
  m_ports.fill(nullptr);
  m_portCount = 0;
}

std::uint32_t CJackClient::SampleRate() const { return m_client ? jack_get_sample_rate(m_client) : 0; }
std::uint32_t CJackClient::BufferSize() const { return m_client ? jack_get_buffer_size(m_client) : 0; }

std::vector<std::string> CJackClient::PhysicalPorts(JackPortDirection direction) const {
  if (!m_client) return {};
  // Directions are seen from the port: a physical input port accepts samples, so it is a playback
  // channel, and a physical output port delivers captured ones.
  const unsigned long flags = JackPortIsPhysical | (direction == JackPortDirection::Input ? JackPortIsInput : JackPortIsOutput);
  return TakeNames(jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags));
}

int CJackClient::RegisterPort(const std::string& shortName, JackPortDirection direction) {
  // Refusing new ports while active keeps m_ports unchanged as long as the process thread may read
  // it.
  if (!m_client || m_active || m_portCount == kMaxPorts) return -1;
  const unsigned long flags = direction == JackPortDirection::Input ? JackPortIsInput : JackPortIsOutput;
  jack_port_t* port = jack_port_register(m_client, shortName.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
  if (!port) return -1;
  m_ports[static_cast<std::size_t>(m_portCount)] = port;
  // The old count is the new port's index, so valid indexes run from 0 to m_portCount - 1 until
  // Close resets them.
  return m_portCount++;
}

std::string CJackClient::PortName(int port) const {
  if (port < 0 || port >= m_portCount) return {};
  return jack_port_name(m_ports[static_cast<std::size_t>(port)]);
}

std::vector<std::string> CJackClient::ConnectionsOf(const std::string& portName) const {
  if (!m_client) return {};
  jack_port_t* port = jack_port_by_name(m_client, portName.c_str());
  if (!port) return {};
  return TakeNames(jack_port_get_all_connections(m_client, port));
}

bool CJackClient::Connect(const std::string& source, const std::string& destination) {
  if (!m_client) return false;
  const int result = jack_connect(m_client, source.c_str(), destination.c_str());
  // EEXIST means the two ports are already connected, which is the result asked for.
  return result == 0 || result == EEXIST;
}

bool CJackClient::Activate() {
  if (!m_client) return false;
  // Activating an active client does nothing and returns true; after a failure m_active stays
  // false, so a later call tries again.
  if (!m_active) m_active = jack_activate(m_client) == 0;
  return m_active;
}

void CJackClient::Deactivate() {
  // A client the server has shut down may only be closed.
  if (m_client && m_active && !m_serverGone.load(std::memory_order_acquire)) jack_deactivate(m_client);
  m_active = false;
}

// Meant for the process callback: port must be an index from RegisterPort, as it is not checked
// here, and the buffer should be fetched anew in each cycle because libjack may move it.
float* CJackClient::PortBuffer(int port, std::uint32_t frames) {
  return static_cast<float*>(jack_port_get_buffer(m_ports[static_cast<std::size_t>(port)], frames));
}

int CJackClient::OnProcess(std::uint32_t frames, void* self) {
  static_cast<CJackClient*>(self)->m_events->OnProcess(frames);
  // Zero tells libjack that the cycle succeeded.
  return 0;
}

void CJackClient::OnShutdown(void* self) {
  auto* client = static_cast<CJackClient*>(self);
  // Set before the event goes out, so whoever reacts to OnShutdown by closing already sees it. The
  // release store pairs with the acquire loads in Deactivate and Close.
  client->m_serverGone.store(true, std::memory_order_release);
  client->m_events->OnShutdown();
}

int CJackClient::OnBufferSize(std::uint32_t frames, void* self) {
  static_cast<CJackClient*>(self)->m_events->OnBufferSize(frames);
  return 0;
}

int CJackClient::OnSampleRate(std::uint32_t rate, void* self) {
  static_cast<CJackClient*>(self)->m_events->OnSampleRate(rate);
  return 0;
}

}  // namespace orun
