/*
 * Answers the audio device calls from lists, volumes and error codes held in memory. A stream
 * opens only on an endpoint the test made beforehand with Endpoint, and shares it with the test,
 * which can then feed and inspect it.
 */
#include "tests/support/FakeAudioDevices.h"

#include <cerrno>
#include <cmath>

namespace orun::test {

int CFakeAudioDevices::ListDevices(AudioDirection direction, std::vector<AudioDeviceInfo>& devices) {
  ++lists;
  // Cleared before the error checks, so a failed call leaves no stale devices; connectError wins
  // over listError.
  devices.clear();
  if (connectError) return connectError;
  if (listError) return listError;
  devices = direction == AudioDirection::Render ? render : capture;
  return 0;
}

// A volume never set reads as 0 dB, and db is filled in even when an error is returned.
int CFakeAudioDevices::GetVolumeDb(AudioDirection direction, const std::string& device, double& db) {
  std::lock_guard lock(m_volumesMutex);
  const auto found = m_volumesDb.find({static_cast<int>(direction), device});
  db = found == m_volumesDb.end() ? 0.0 : found->second;
  return connectError;
}

int CFakeAudioDevices::SetVolumeDb(AudioDirection direction, const std::string& device, double db) {
  std::lock_guard lock(m_volumesMutex);
  m_volumesDb[{static_cast<int>(direction), device}] = db;
  return connectError;
}

int CFakeAudioDevices::SetVolumeFraction(AudioDirection direction, const std::string& device, double fraction) {
  // Amplitude to decibels: 1.0 gives 0 dB, 0.5 about -6 dB.
  return SetVolumeDb(direction, device, 20.0 * std::log10(fraction));
}

std::shared_ptr<CFakeEndpoint> CFakeAudioDevices::Endpoint(const std::string& device) {
  std::shared_ptr<CFakeEndpoint>& endpoint = m_endpoints[device];
  if (!endpoint) endpoint = std::make_shared<CFakeEndpoint>();
  return endpoint;
}

int CFakeAudioDevices::OpenStream(const AudioStreamSpec& spec, std::unique_ptr<IAudioStream>& stream) {
  stream.reset();
  const auto found = m_endpoints.find(spec.device);
  if (connectError) return connectError;
  if (found == m_endpoints.end()) return -ENOSYS;
  stream = std::make_unique<CFakeAudioStream>(found->second, spec);
  return 0;
}

}  // namespace orun::test
