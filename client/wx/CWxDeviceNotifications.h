#pragma once
// A window's registration for the sound server's device arrivals and
// removals: each one (and a lost connection, after which any device may
// have changed) reaches the window as an EVT_ORUN_DEVICE_CHANGE event whose
// integer is the AudioDeviceEvent::Kind and whose string names the device
// ("output device 3"). The registration ends with this
// object, which must not outlive the window.
//
// Threads: made and destroyed on the user-interface thread; the devices'
// event thread only queues events.
#include <wx/event.h>

#include "platform/audio/IAudioDevices.h"

namespace orun {

wxDECLARE_EVENT(EVT_ORUN_DEVICE_CHANGE, wxThreadEvent);

class CWxDeviceNotifications {
 public:
  CWxDeviceNotifications(IAudioDevices& devices, wxEvtHandler& window);
  ~CWxDeviceNotifications();
  CWxDeviceNotifications(const CWxDeviceNotifications&) = delete;
  CWxDeviceNotifications& operator=(const CWxDeviceNotifications&) = delete;

 private:
  IAudioDevices& m_devices;
};

}  // namespace orun
