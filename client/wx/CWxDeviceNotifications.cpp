/*
 * Turns the audio devices' callbacks into events queued for a window. The callback holds the
 * window by reference, so the destructor replaces it with an empty handler.
 */
#include "client/wx/CWxDeviceNotifications.h"

namespace orun {

wxDEFINE_EVENT(EVT_ORUN_DEVICE_CHANGE, wxThreadEvent);

CWxDeviceNotifications::CWxDeviceNotifications(IAudioDevices& devices, wxEvtHandler& window) : m_devices(devices) {
  m_devices.SetEventHandler([&window](const AudioDeviceEvent& change) {
    if (change.kind == AudioDeviceEvent::Kind::Changed) return;  // volumes and the like
    auto* event = new wxThreadEvent(EVT_ORUN_DEVICE_CHANGE);
    event->SetInt(static_cast<int>(change.kind));
    // A lost service concerns no single device, so its event keeps an empty string.
    if (change.kind != AudioDeviceEvent::Kind::ServiceLost) {
      const char* direction = change.direction == AudioDirection::Capture ? "input" : "output";
      event->SetString(wxString::Format("%s device %u", direction, static_cast<unsigned>(change.index)));
    }
    // The queue takes ownership of the event.
    wxQueueEvent(&window, event);
  });
}

CWxDeviceNotifications::~CWxDeviceNotifications() { m_devices.SetEventHandler({}); }

}  // namespace orun
