#include "tests/support/FakeAudioDevices.h"

#include <cerrno>
#include <cmath>

namespace orun::test {

int CFakeAudioDevices::ListDevices(AudioDirection direction, std::vector<AudioDeviceInfo>& devices) {
  devices.clear();
  if (connectError) return connectError;
  if (listError) return listError;
  devices = direction == AudioDirection::Render ? render : capture;
  return 0;
}

int CFakeAudioDevices::GetVolumeDb(AudioDirection direction, const std::string& device, double& db) {
  const auto found = m_volumesDb.find({static_cast<int>(direction), device});
  db = found == m_volumesDb.end() ? 0.0 : found->second;
  return connectError;
}

int CFakeAudioDevices::SetVolumeDb(AudioDirection direction, const std::string& device, double db) {
  m_volumesDb[{static_cast<int>(direction), device}] = db;
  return connectError;
}

int CFakeAudioDevices::SetVolumeFraction(AudioDirection direction, const std::string& device, double fraction) {
  return SetVolumeDb(direction, device, 20.0 * std::log10(fraction));
}

int CFakeAudioDevices::OpenStream(const AudioStreamSpec&, std::unique_ptr<IAudioStream>& stream) {
  stream.reset();
  return -ENOSYS;
}

}  // namespace orun::test
