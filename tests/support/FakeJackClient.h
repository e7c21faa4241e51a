#pragma once
// An IJackClient without a server: the test sets the physical ports, rate
// and period, runs periods by hand with RunPeriod, reads and writes the
// ports' samples, and raises the server's events.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/IJackClient.h"

namespace orun::test {

class CFakeJackClient final : public IJackClient {
 public:
  static constexpr std::uint32_t kMaxFrames = 8192;

  // Set up before Open.
  std::vector<std::string> physicalCapture{"system:capture_1", "system:capture_2"};
  std::vector<std::string> physicalPlayback{"system:playback_1", "system:playback_2"};
  std::uint32_t rateHz = 48000;
  std::uint32_t bufferFrames = 256;
  bool openFails = false;
  bool activateFails = false;

  bool Open(const std::string& serverName, const std::string& clientName, IJackEvents& events) override;
  void Close() override;
  bool IsOpen() const override { return m_events != nullptr; }
  std::uint32_t SampleRate() const override { return rateHz; }
  std::uint32_t BufferSize() const override { return bufferFrames; }
  std::vector<std::string> PhysicalPorts(JackPortDirection direction) const override;
  int RegisterPort(const std::string& shortName, JackPortDirection direction) override;
  std::string PortName(int port) const override;
  std::vector<std::string> ConnectionsOf(const std::string& portName) const override;
  bool Connect(const std::string& source, const std::string& destination) override;
  bool Activate() override;
  void Deactivate() override;
  float* PortBuffer(int port, std::uint32_t frames) override;

  // One period when active; false when not.
  bool RunPeriod();
  bool IsActive() const { return m_active; }
  int OpenCount() const { return m_openCount; }
  // The handle of our port connected to a physical port, or -1.
  int PortConnectedTo(const std::string& physicalPort) const;
  std::vector<float>& Samples(int port) { return m_ports[static_cast<std::size_t>(port)].samples; }

  void RaiseShutdown() { m_events->OnShutdown(); }
  void RaiseBufferSize(std::uint32_t frames) { m_events->OnBufferSize(frames); }
  void RaiseSampleRate(std::uint32_t rate) { m_events->OnSampleRate(rate); }

 private:
  struct Port {
    std::string name;
    std::vector<float> samples;
  };

  IJackEvents* m_events = nullptr;
  std::string m_clientName;
  std::vector<Port> m_ports;
  std::vector<std::pair<std::string, std::string>> m_connections;
  bool m_active = false;
  int m_openCount = 0;
};

}  // namespace orun::test
