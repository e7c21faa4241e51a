#pragma once
// IJackClient over libjack.
//
// Threads: as IJackClient. m_ports is written only while the client is
// inactive, before the process thread reads it; m_serverGone is set on the
// server's notification thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/IJackClient.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace orun {

class CJackClient final : public IJackClient {
 public:
  static constexpr int kMaxPorts = 256;

  CJackClient();
  ~CJackClient() override;
  CJackClient(const CJackClient&) = delete;
  CJackClient& operator=(const CJackClient&) = delete;

  bool Open(const std::string& serverName, const std::string& clientName, IJackEvents& events) override;
  void Close() override;
  bool IsOpen() const override { return m_client != nullptr; }
  std::uint32_t SampleRate() const override;
  std::uint32_t BufferSize() const override;
  std::vector<std::string> PhysicalPorts(JackPortDirection direction) const override;
  int RegisterPort(const std::string& shortName, JackPortDirection direction) override;
  std::string PortName(int port) const override;
  std::vector<std::string> ConnectionsOf(const std::string& portName) const override;
  bool Connect(const std::string& source, const std::string& destination) override;
  bool Activate() override;
  void Deactivate() override;
  float* PortBuffer(int port, std::uint32_t frames) override;

 private:
  static int OnProcess(std::uint32_t frames, void* self);
  static void OnShutdown(void* self);
  static int OnBufferSize(std::uint32_t frames, void* self);
  static int OnSampleRate(std::uint32_t rate, void* self);

  jack_client_t* m_client = nullptr;
  IJackEvents* m_events = nullptr;
  std::array<jack_port_t*, kMaxPorts> m_ports{};
  int m_portCount = 0;
  bool m_active = false;
  bool m_openFailed = false;  // the last Open found no server
  std::atomic<bool> m_serverGone{false};  // set by the server's shutdown notice
};

}  // namespace orun
