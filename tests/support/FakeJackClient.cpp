/*
 * Stands in for a JACK server within the calling thread. The order is Open, RegisterPort,
 * Activate, Connect, then RunPeriod, which calls the client's OnProcess directly. Ports last until
 * Close, connections only until Deactivate.
 */
#include "tests/support/FakeJackClient.h"

#include <algorithm>

namespace orun::test {

bool CFakeJackClient::Open(const std::string&, const std::string& clientName, IJackEvents& events) {
  // Reopening starts afresh, and an Open that then fails leaves the client closed with its old
  // ports gone.
  Close();
  if (openFails) return false;
  m_events = &events;
  m_clientName = clientName;
  ++m_openCount;
  return true;
}

void CFakeJackClient::Close() {
  Deactivate();
  m_events = nullptr;
  m_ports.clear();
}

std::vector<std::string> CFakeJackClient::PhysicalPorts(JackPortDirection direction) const {
  // The server's physical capture ports are outputs it sends from.
  return direction == JackPortDirection::Output ? physicalCapture : physicalPlayback;
}

int CFakeJackClient::RegisterPort(const std::string& shortName, JackPortDirection) {
  if (!IsOpen() || m_active) return -1;
  // The handle is the port's index. Each buffer has room for kMaxFrames, so bufferFrames can
  // change up to that without a new allocation.
  m_ports.push_back(Port{m_clientName + ":" + shortName, std::vector<float>(kMaxFrames, 0.0f)});
  return static_cast<int>(m_ports.size()) - 1;
}

std::string CFakeJackClient::PortName(int port) const {
  return port >= 0 && port < static_cast<int>(m_ports.size()) ? m_ports[static_cast<std::size_t>(port)].name : "";
}

// Matches either end, so it works for our ports and for physical ones.
std::vector<std::string> CFakeJackClient::ConnectionsOf(const std::string& portName) const {
  std::vector<std::string> names;
  for (const auto& [source, destination] : m_connections) {
    if (source == portName) names.push_back(destination);
    if (destination == portName) names.push_back(source);
  }
  return names;
}

bool CFakeJackClient::Connect(const std::string& source, const std::string& destination) {
  // Connections need an active client, since Deactivate clears them.
  if (!m_active) return false;
  m_connections.emplace_back(source, destination);
  return true;
}

bool CFakeJackClient::Activate() {
  if (!IsOpen() || activateFails) return false;
  return m_active = true;
}

void CFakeJackClient::Deactivate() {
  m_active = false;
  m_connections.clear();  // a server drops a client's connections on deactivation
}

float* CFakeJackClient::PortBuffer(int port, std::uint32_t) { return m_ports[static_cast<std::size_t>(port)].samples.data(); }

// OnProcess has finished when this returns, so the test can look at the samples at once.
bool CFakeJackClient::RunPeriod() {
  if (!m_active) return false;
  m_events->OnProcess(bufferFrames);
  return true;
}

// Goes from the physical port's connections back to our port names; the first match wins.
int CFakeJackClient::PortConnectedTo(const std::string& physicalPort) const {
  for (const std::string& ours : ConnectionsOf(physicalPort)) {
    for (std::size_t i = 0; i < m_ports.size(); ++i) {
      if (m_ports[i].name == ours) return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace orun::test
