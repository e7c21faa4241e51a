#pragma once
// An IAudioDevices without a sound server: the test sets the devices of each
// direction and the errors the calls answer with. Streams open on the
// endpoints the test adds (Endpoint), by the device's server name; other
// devices refuse them.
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
  int connectError = 0;
  int listError = 0;

  int Connect() override { return connectError; }
  int ListDevices(AudioDirection direction, std::vector<AudioDeviceInfo>& devices) override;
  int GetVolumeDb(AudioDirection direction, const std::string& device, double& db) override;
  int SetVolumeDb(AudioDirection direction, const std::string& device, double db) override;
  int SetVolumeFraction(AudioDirection direction, const std::string& device, double fraction) override;
  void SetEventHandler(EventHandler handler) override { m_handler = std::move(handler); }
  int OpenStream(const AudioStreamSpec& spec, std::unique_ptr<IAudioStream>& stream) override;
  std::string ErrorText(int error) const override { return "fake error " + std::to_string(error); }

  // The endpoint streams on device open on (made on first use).
  std::shared_ptr<CFakeEndpoint> Endpoint(const std::string& device);

  void Raise(const AudioDeviceEvent& event) {
    if (m_handler) m_handler(event);
  }

 private:
  EventHandler m_handler;
  // The filters' threads set volumes while the test reads them.
  std::mutex m_volumesMutex;
  std::map<std::pair<int, std::string>, double> m_volumesDb;
  std::map<std::string, std::shared_ptr<CFakeEndpoint>> m_endpoints;
};

}  // namespace orun::test
