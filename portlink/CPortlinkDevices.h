#pragma once
// The program's devices for the device list: each slot's CClient over its
// own audio path, with the program's tables, sound server, audio host,
// windows and the window's queue for session commands.
//
// Threads: the user-interface thread.
#include <string>
#include <vector>

#include "portlink/IPortlinkDevice.h"

namespace orun {

class CAsioHost;
class CClientConfigurationData;
class IAudioDevices;
class IDeviceConfigurationDialogs;
class ISessionNotifications;
class IStatisticsDialogs;

struct PortlinkDeviceParts {
  CClientConfigurationData& tables;
  IAudioDevices& audio;
  CAsioHost* asio = nullptr;
  std::vector<std::string> commandLine;
  ISessionNotifications* notifications = nullptr;
  IStatisticsDialogs* statistics = nullptr;
  IDeviceConfigurationDialogs* configuration = nullptr;
};

class CPortlinkDevices final : public IPortlinkDevices {
 public:
  explicit CPortlinkDevices(PortlinkDeviceParts parts) : m_parts(std::move(parts)) {}
  std::unique_ptr<IPortlinkDevice> MakeDevice(int device) override;
  // The window, made after this object, takes the sessions' commands.
  void SetNotifications(ISessionNotifications* notifications) { m_parts.notifications = notifications; }
  // The devices' windows, made with the window too; before the first device.
  void SetWindows(IStatisticsDialogs* statistics, IDeviceConfigurationDialogs* configuration) {
    m_parts.statistics = statistics;
    m_parts.configuration = configuration;
  }

 private:
  PortlinkDeviceParts m_parts;
};

}  // namespace orun
