#pragma once
// An IAudioDevices without a sound server: the test sets the devices of each
// direction and the errors the calls answer with. Streams open on the
// endpoints the test adds (Endpoint), by the device's server name; other
// devices refuse them.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/IAudioDevices.h"
#include "tests/support/FakeAudioStream.h"

namespace orun::test {

class CFakeAudioDevices final : public IAudioDevices {
 public:
  std::vector<AudioDeviceInfo> render;
  std::vector<AudioDeviceInfo> capture;
  std::atomic<int> connectError{0};  // read by the audio threads while a test changes it
  int listError = 0;
  std::atomic<int> lists{0};  // ListDevices calls answered

  int Connect() override { return connectError; }
  int ListDevices(AudioDirection direction, std::vector<AudioDeviceInfo>& devices) override;
  int GetVolumeDb(AudioDirection direction, const std::string& device, double& db) override;
  int SetVolumeDb(AudioDirection direction, const std::string& device, double db) override;
  int SetVolumeFraction(AudioDirection direction, const std::string& device, double fraction) override;
  void SetEventHandler(EventHandler handler) override { m_handler = std::move(handler); }
  int OpenStream(const AudioStreamSpec& spec, std::unique_ptr<IAudioStream>& stream) override;
  std::uint64_t ServiceLossCount() const override { return m_losses.load(); }
  std::string ErrorText(int error) const override { return "fake error " + std::to_string(error); }

  // The endpoint streams on device open on (made on first use).
  std::shared_ptr<CFakeEndpoint> Endpoint(const std::string& device);

  void Raise(const AudioDeviceEvent& event) {
    if (m_handler) m_handler(event);
  }
  // The server stops under its clients: counted and reported as it would be.
  void LoseService() {
    ++m_losses;
    Raise(AudioDeviceEvent{AudioDeviceEvent::Kind::ServiceLost, AudioDirection::Render, 0});
  }

 private:
  EventHandler m_handler;
  std::atomic<std::uint64_t> m_losses{0};
  // The filters' threads set volumes while the test reads them.
  std::mutex m_volumesMutex;
  std::map<std::pair<int, std::string>, double> m_volumesDb;
  std::map<std::string, std::shared_ptr<CFakeEndpoint>> m_endpoints;
};

}  // namespace orun::test
